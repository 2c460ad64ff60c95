/*
 * Parses the two JSON files back into the structures the checks work on. A Reader is made for each
 * file and keeps going after a fault, skipping the bad element, so one pass can report several.
 * The faults go straight into the caller's list, and a flag in the Reader remembers that there
 * were some. At the end that flag decides whether the filled structure is returned or dropped.
 * Only text that does not parse to a JSON object stops the reading at once.
 */
#include "resources/datagen/vehiclefilereader.h"

#include <QtCore/QDate>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace orv::datagen {

namespace {

QString quoted(const QString &name)
{
    return u"\"%1\""_s.arg(name);
}

// Walks one file, collecting format faults with the place they were found.
class Reader final {
public:
    explicit Reader(DataViolations &violations)
        : m_violations(violations)
    {
    }

    // Speaks of this file alone: the violation list belongs to the caller and may already hold
    // faults from another file, so its size would be no answer.
    [[nodiscard]] bool failed() const { return m_failed; }

    // Records without stopping. The flag has to be set with each entry, or an incomplete result
    // would be handed out as good.
    void fault(const QString &where, const QString &detail)
    {
        m_violations.append({DataRule::Format, where, detail});
        m_failed = true;
    }

    [[nodiscard]] std::optional<QJsonObject> document(const QByteArray &json, const QString &file)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            fault(file, u"not JSON (%1 at offset %2)"_s.arg(error.errorString()).arg(error.offset));
            return std::nullopt;
        }
        if (!document.isObject()) {
            fault(file, u"the top level is not an object"_s);
            return std::nullopt;
        }
        return document.object();
    }

    void header(const QJsonObject &root, const QString &file, QString &generated, QStringList &ecus)
    {
        // A missing member is undefined and thus unequal to the number, so it faults here just
        // like a wrong version or the text "1".
        if (root.value(u"v"_s) != QJsonValue(kFormatVersion))
            fault(file + u".v"_s, u"the format version is not %1"_s.arg(kFormatVersion));
        generated = root.value(u"generated"_s).toString();
        // toString gives empty text for anything but a string, which fails the length test. Ten
        // characters leave no room for a time or other text after the date.
        if (generated.size() != 10 || !QDate::fromString(generated, Qt::ISODate).isValid())
            fault(file + u".generated"_s, u"not a date written year-month-day"_s);
        ecus = strings(root.value(u"ecus"_s), file + u".ecus"_s);
    }

    [[nodiscard]] QStringList strings(const QJsonValue &value, const QString &where)
    {
        QStringList result;
        if (!value.isArray()) {
            fault(where, u"not an array"_s);
            return result;
        }
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // Skipping an entry shifts the ones after it, which does not matter because the fault
            // makes the whole result be dropped.
            if (array[i].isString())
                result.append(array[i].toString());
            else
                fault(u"%1[%2]"_s.arg(where).arg(i), u"not a string"_s);
        }
        return result;
    }

    // A [name, children] pair, or nothing.
    [[nodiscard]] std::optional<std::pair<QString, QJsonArray>> pair(const QJsonValue &value,
                                                                     const QString &where)
    {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != 2 || !array[0].isString() || !array[1].isArray()) {
            fault(where, u"not a [name, list] pair"_s);
            return std::nullopt;
        }
        return std::pair{array[0].toString(), array[1].toArray()};
    }

    [[nodiscard]] QList<int> indexes(const QJsonValue &value, const QString &where)
    {
        QList<int> result;
        if (!value.isArray()) {
            fault(where, u"the ECU indexes are not an array"_s);
            return result;
        }
        for (const QJsonValue &entry : value.toArray()) {
            if (!entry.isDouble()) {
                fault(where, u"an ECU index is not a number"_s);
                continue;
            }
            const double number = entry.toDouble();
            // JSON numbers arrive as doubles: 3.0 is taken as 3, while 2.5 is refused. The bound
            // keeps the conversion to int within range. A negative such as -1 passes here and is
            // left to the later checks against the vehicle data.
            if (number != std::floor(number) || std::abs(number) > 1e9) {
                // Written out instead of calling fault because the rule differs; the flag must
                // therefore be set here too.
                m_violations.append(
                    {DataRule::BadEcuIndex, where, u"%1 is not a whole number"_s.arg(number)});
                m_failed = true;
                continue;
            }
            result.append(int(number));
        }
        return result;
    }

    [[nodiscard]] QList<Brand> brands(const QJsonValue &value, const QString &where)
    {
        QList<Brand> brands;
        if (!value.isArray()) {
            fault(where, u"the brand list is not an array"_s);
            return brands;
        }
        for (const QJsonValue &brandValue : value.toArray()) {
            // A broken pair costs only its own subtree; its siblings are still read and their
            // faults reported.
            const auto brandPair = pair(brandValue, where);
            if (!brandPair)
                continue;
            Brand brand{brandPair->first, {}};
            const QString brandWhere = where + u" > "_s + quoted(brand.name);
            for (const QJsonValue &modelValue : brandPair->second) {
                const auto modelPair = pair(modelValue, brandWhere);
                if (!modelPair)
                    continue;
                Model model{modelPair->first, {}};
                const QString modelWhere = brandWhere + u" > "_s + quoted(model.name);
                for (const QJsonValue &engineValue : modelPair->second) {
                    // Does not go through pair, since indexes tests the second element itself and
                    // reports it under the engine's name.
                    const QJsonArray engine = engineValue.toArray();
                    if (!engineValue.isArray() || engine.size() != 2 || !engine[0].isString()) {
                        fault(modelWhere, u"an engine is not a [name, ECU indexes] pair"_s);
                        continue;
                    }
                    const QString name = engine[0].toString();
                    model.engines.append(
                        {name, indexes(engine[1], modelWhere + u" > "_s + quoted(name))});
                }
                brand.models.append(model);
            }
            brands.append(brand);
        }
        return brands;
    }

private:
    DataViolations &m_violations;
    bool m_failed = false;
};

} // namespace

std::optional<VehicleData> readVehicleFile(const QByteArray &json, DataViolations &violations)
{
    Reader reader(violations);
    const auto root = reader.document(json, u"vehicles"_s);
    if (!root)
        return std::nullopt;

    VehicleData data;
    reader.header(*root, u"vehicles"_s, data.generated, data.ecus);
    // If the member is missing or no object this is empty, so the loop over the known types then
    // adds a fault for each of them as well.
    const QJsonObject types = root->value(u"types"_s).toObject();
    if (!root->value(u"types"_s).isObject())
        reader.fault(u"vehicles.types"_s, u"not an object"_s);
    for (auto it = types.begin(); it != types.end(); ++it) {
        if (typeIndex(it.key()) < 0)
            reader.fault(u"vehicles.types"_s, u"unknown vehicle type \"%1\""_s.arg(it.key()));
    }
    // Walks the known keys rather than the file's members, so each list lands at its type's index
    // whatever order the file has.
    for (int type = 0; type < kTypeCount; ++type) {
        const QString key = QString::fromUtf16(kTypeKeys[type]);
        if (!types.contains(key)) {
            reader.fault(u"vehicles.types"_s, u"no member for the type \"%1\""_s.arg(key));
            continue;
        }
        data.types[type] = reader.brands(types.value(key), key);
    }
    if (reader.failed())
        return std::nullopt;
    return data;
}

std::optional<ImmoBrandFile> readImmoBrandFile(const QByteArray &json, DataViolations &violations)
{
    Reader reader(violations);
    const auto root = reader.document(json, u"immo"_s);
    if (!root)
        return std::nullopt;

    ImmoBrandFile file;
    reader.header(*root, u"immo"_s, file.generated, file.ecus);
    const QJsonValue brands = root->value(u"brands"_s);
    if (!brands.isArray())
        reader.fault(u"immo.brands"_s, u"not an array"_s);
    const QJsonArray entries = brands.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString where = u"immo brands[%1]"_s.arg(i);
        const QJsonArray entry = entries[i].toArray();
        // An entry that is no array has become an empty one and fails the size test.
        if (entry.size() != 3 || !entry[0].isString()) {
            reader.fault(where, u"not a [brand, types, ECU indexes] triple"_s);
            continue;
        }
        ImmoBrand brand{entry[0].toString(), {}, {}};
        for (const QString &key : reader.strings(entry[1], where + u" types"_s)) {
            const int type = typeIndex(key);
            if (type < 0)
                reader.fault(where, u"unknown vehicle type \"%1\""_s.arg(key));
            // An unknown key stores -1 here, but it cannot get out: the fault above makes the
            // function return nothing.
            brand.types.append(type);
        }
        brand.ecus = reader.indexes(entry[2], where);
        file.brands.append(brand);
    }
    if (reader.failed())
        return std::nullopt;
    return file;
}

} // namespace orv::datagen
