/*
 * Turns the vehicle tree in memory into JSON text and derives the immobilizer brand list from that
 * tree. deriveImmoBrands folds the brand lists of the types into one entry per exact spelling, and
 * immoBrandFileJson writes such a list, while vehicleFileJson writes the tree itself. Both writers
 * start with appendHeader, which leaves the root object open for them to close. The text grows by
 * appending to one QByteArray, so commas and brackets have to balance across the helpers.
 */
#include "resources/datagen/vehicledata.h"

#include "resources/datagen/namecollator.h"

#include <QtCore/QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::datagen {

int typeIndex(QStringView key)
{
    for (int i = 0; i < kTypeCount; ++i) {
        if (key == QStringView(kTypeKeys[i]))
            return i;
    }
    return -1;
}

QList<ImmoBrand> deriveImmoBrands(const VehicleData &data, const NameCollator &collator)
{
    QList<ImmoBrand> brands;
    // Holds positions in brands rather than pointers, because append may move the entries.
    QHash<QString, qsizetype> byName;
    for (int type = 0; type < kTypeCount; ++type) {
        for (const Brand &brand : data.types[type]) {
            auto found = byName.constFind(brand.name);
            if (found == byName.constEnd()) {
                found = byName.insert(brand.name, brands.size());
                brands.append(ImmoBrand{brand.name, {}, {}});
            }
            ImmoBrand &entry = brands[*found];
            // Types are visited in ascending order, so looking at the last one is enough to keep
            // the list sorted and free of repeats: a spelling found twice under type 0 gives [0],
            // not [0, 0].
            if (entry.types.isEmpty() || entry.types.last() != type)
                entry.types.append(type);
            for (const Model &model : brand.models) {
                for (const Engine &engine : model.engines)
                    entry.ecus.append(engine.ecus);
            }
        }
    }
    for (ImmoBrand &entry : brands) {
        // unique drops only equal neighbours, so the sort has to come first: 3, 1, 1, 2 becomes 1,
        // 1, 2, 3 and then 1, 2, 3.
        std::sort(entry.ecus.begin(), entry.ecus.end());
        entry.ecus.erase(std::unique(entry.ecus.begin(), entry.ecus.end()), entry.ecus.end());
    }
    std::sort(brands.begin(), brands.end(), [&collator](const ImmoBrand &a, const ImmoBrand &b) {
        return collator.lessForOutput(a.name, b.name);
    });
    return brands;
}

namespace {

void appendString(QByteArray &out, QStringView text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(u'"');
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            escaped.append(u'\\');
            escaped.append(c);
        } else if (c.unicode() < 0x20) {
            escaped.append(u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0')));
        } else {
            escaped.append(c);
        }
    }
    escaped.append(u'"');
    // Converting the whole string at once keeps surrogate pairs together; a single half has no
    // UTF-8 form.
    out.append(escaped.toUtf8());
}

void appendIndexes(QByteArray &out, const QList<int> &indexes)
{
    out.append('[');
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(QByteArray::number(indexes[i]));
    }
    out.append(']');
}

// The tree below one type: [name, next level] pairs down to the engines' index lists.
void appendBrands(QByteArray &out, const QList<Brand> &brands)
{
    // One brand B with model M and engine E on ECUs 0 and 2 gives [["B",[["M",[["E",[0,2]]]]]]].
    out.append('[');
    for (qsizetype b = 0; b < brands.size(); ++b) {
        out.append(b > 0 ? ",[" : "[");
        appendString(out, brands[b].name);
        out.append(",[");
        const QList<Model> &models = brands[b].models;
        for (qsizetype m = 0; m < models.size(); ++m) {
            out.append(m > 0 ? ",[" : "[");
            appendString(out, models[m].name);
            out.append(",[");
            const QList<Engine> &engines = models[m].engines;
            for (qsizetype e = 0; e < engines.size(); ++e) {
                out.append(e > 0 ? ",[" : "[");
                appendString(out, engines[e].name);
                out.append(',');
                appendIndexes(out, engines[e].ecus);
                out.append(']');
            }
            out.append("]]");
        }
        out.append("]]");
    }
    out.append(']');
}

void appendHeader(QByteArray &out, const VehicleData &data)
{
    out.append("{\"v\":");
    out.append(QByteArray::number(kFormatVersion));
    out.append(",\"generated\":");
    appendString(out, data.generated);
    out.append(",\"ecus\":[");
    for (qsizetype i = 0; i < data.ecus.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendString(out, data.ecus[i]);
    }
    out.append(']');
}

} // namespace

QByteArray vehicleFileJson(const VehicleData &data)
{
    QByteArray out;
    appendHeader(out, data);
    out.append(",\"types\":{");
    for (int type = 0; type < kTypeCount; ++type) {
        if (type > 0)
            out.append(',');
        // A type without brands is still written, with an empty list, because readVehicleFile
        // reports a missing member as a fault.
        appendString(out, kTypeKeys[type]);
        out.append(':');
        appendBrands(out, data.types[type]);
    }
    out.append("}}\n");
    return out;
}

QByteArray immoBrandFileJson(const VehicleData &data, const QList<ImmoBrand> &brands)
{
    QByteArray out;
    appendHeader(out, data);
    out.append(",\"brands\":[");
    for (qsizetype i = 0; i < brands.size(); ++i) {
        out.append(i > 0 ? ",[" : "[");
        appendString(out, brands[i].name);
        out.append(",[");
        for (qsizetype t = 0; t < brands[i].types.size(); ++t) {
            if (t > 0)
                out.append(',');
            // Type numbers index kTypeKeys directly, so each must lie in 0 to kTypeCount - 1, as
            // deriveImmoBrands makes them.
            appendString(out, kTypeKeys[brands[i].types[t]]);
        }
        out.append("],");
        appendIndexes(out, brands[i].ecus);
        out.append(']');
    }
    out.append("]}\n");
    return out;
}

} // namespace orv::datagen
