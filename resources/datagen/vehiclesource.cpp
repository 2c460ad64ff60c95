/*
 * Builds the vehicle tree from a folder of indented text files, one per vehicle type, and a date
 * file. addTypeText reads one type line by line, hangs each model and engine on the latest brand
 * and model, and numbers the ECUs in order of first appearance. build then works on a copy: it
 * sorts each level and replaces those provisional numbers with positions in the sorted ECU list.
 * readSourceFolder drives both, collects the problems of all files, and calls build only if none
 * turned up.
 */
#include "resources/datagen/vehiclesource.h"

#include "resources/datagen/namecollator.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orv::datagen {

namespace {

constexpr qsizetype kModelIndent = 2;
constexpr qsizetype kEngineIndent = 4;

template<typename Node>
void sortByName(QList<Node> &nodes, const NameCollator &collator)
{
    std::stable_sort(nodes.begin(), nodes.end(), [&collator](const Node &a, const Node &b) {
        return collator.lessForOutput(a.name, b.name);
    });
}

} // namespace

void VehicleSource::error(const QString &fileName, int line, const QString &message)
{
    m_errors.append(u"%1:%2: %3"_s.arg(fileName).arg(line).arg(message));
}

void VehicleSource::addTypeText(int type, const QString &text, const QString &fileName)
{
    QList<Brand> &brands = m_types[type];
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        QStringView line = QStringView(lines[i]);
        // Also takes off the carriage return that a Windows line ending leaves after the split.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        const QStringView content = line.mid(indent);
        if (content.isEmpty() || content.startsWith(u'#'))
            continue;
        // The loop above counts blanks alone, so a tab ends up as the first character of the
        // content.
        if (content.front().isSpace()) {
            error(fileName, lineNumber, u"indent with blanks only, not tabs"_s);
            continue;
        }
        // Reported without skipping the line, so that the lines indented below it still find their
        // parent.
        if (content.contains(u"  "_s))
            error(fileName, lineNumber, u"two blanks in a row"_s);

        const qsizetype equals = content.indexOf(u'=');
        if (indent != kEngineIndent && equals >= 0) {
            error(fileName, lineNumber, u"only engine lines, indented by four, hold \"=\""_s);
            continue;
        }
        if (indent == 0) {
            brands.append(Brand{content.toString(), {}});
        } else if (indent == kModelIndent) {
            if (brands.isEmpty())
                error(fileName, lineNumber, u"a model before any brand"_s);
            else
                brands.last().models.append(Model{content.toString(), {}});
        } else if (indent == kEngineIndent) {
            // Calling last on an empty list is undefined, so both levels are tested before use.
            if (brands.isEmpty() || brands.last().models.isEmpty()) {
                error(fileName, lineNumber, u"an engine before any model"_s);
                continue;
            }
            if (equals < 0) {
                error(fileName, lineNumber, u"an engine line needs \"= ECU | ECU\""_s);
                continue;
            }
            Engine engine{content.left(equals).trimmed().toString(), {}};
            for (const QStringView part : content.mid(equals + 1).split(u'|')) {
                const QString ecu = part.trimmed().toString();
                if (ecu.isEmpty()) {
                    error(fileName, lineNumber, u"an empty ECU name"_s);
                    continue;
                }
                // The numbering runs across all types, so an ECU named in several files keeps one
                // id. Ids follow first appearance and are provisional until build replaces them.
                auto id = m_ecuIds.constFind(ecu);
                if (id == m_ecuIds.constEnd()) {
                    id = m_ecuIds.insert(ecu, int(m_ecus.size()));
                    m_ecus.append(ecu);
                }
                if (engine.ecus.contains(*id))
                    error(fileName, lineNumber, u"\"%1\" is listed twice"_s.arg(ecu));
                else
                    engine.ecus.append(*id);
            }
            brands.last().models.last().engines.append(engine);
        } else {
            error(fileName, lineNumber,
                  u"indent by 0 (brand), 2 (model) or 4 (engine) blanks, not %1"_s.arg(indent));
        }
    }
}

VehicleData VehicleSource::build(const NameCollator &collator) const
{
    VehicleData data;
    data.generated = m_generated;
    data.ecus = m_ecus;
    std::sort(data.ecus.begin(), data.ecus.end(), [&collator](const QString &a, const QString &b) {
        return collator.lessForOutput(a, b);
    });
    // Maps provisional ids to sorted positions. With Y read first and X second, the sorted list is
    // X, Y, so finalIndex is [1, 0] and an engine on [0] ends up on [1].
    QList<int> finalIndex(m_ecus.size());
    for (qsizetype i = 0; i < data.ecus.size(); ++i)
        finalIndex[m_ecuIds.value(data.ecus[i])] = int(i);

    // A copy, so that m_types keeps its provisional ids, which a second call would need.
    data.types = m_types;
    for (QList<Brand> &brands : data.types) {
        sortByName(brands, collator);
        for (Brand &brand : brands) {
            sortByName(brand.models, collator);
            for (Model &model : brand.models) {
                sortByName(model.engines, collator);
                for (Engine &engine : model.engines) {
                    for (int &index : engine.ecus)
                        index = finalIndex[index];
                    // The new numbers need not ascend: [0, 1] turns into [1, 0] in the example
                    // above, and checkEngine demands ascending indexes.
                    std::sort(engine.ecus.begin(), engine.ecus.end());
                }
            }
        }
    }
    return data;
}

std::optional<VehicleData> readSourceFolder(const QString &folder, const NameCollator &collator,
                                            QStringList &errors)
{
    const QDir dir(folder);
    // The list may arrive with entries in it, so only growth counts as a failure of this call.
    const qsizetype errorsBefore = errors.size();
    auto readText = [&](const QString &name) -> std::optional<QString> {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            errors.append(u"%1: %2"_s.arg(file.fileName(), file.errorString()));
            return std::nullopt;
        }
        // An editor's byte-order mark is dropped; broken UTF-8 would ship as U+FFFD in names.
        QStringDecoder decoder(QStringConverter::Utf8);
        QString text = decoder.decode(file.readAll());
        // decode returns a lazy value that does its work when converted to QString, so the flag is
        // meaningful only after that.
        if (decoder.hasError()) {
            errors.append(u"%1: not UTF-8 text"_s.arg(file.fileName()));
            return std::nullopt;
        }
        return text;
    };

    VehicleSource source;
    if (const auto dateText = readText(u"date.txt"_s)) {
        QStringList dates;
        for (const QString &line : dateText->split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
                dates.append(trimmed);
        }
        if (dates.size() != 1 || dates.first().size() != 10
            || !QDate::fromString(dates.first(), Qt::ISODate).isValid())
            errors.append(dir.filePath(u"date.txt"_s)
                          + u": needs exactly one date written year-month-day"_s);
        else
            source.setGenerated(dates.first());
    }
    // A file that fails does not end the function; the remaining ones are still read so that their
    // errors show in the same run.
    for (int type = 0; type < kTypeCount; ++type) {
        const QString name = QString::fromUtf16(kTypeKeys[type]) + u".txt"_s;
        if (const auto text = readText(name))
            source.addTypeText(type, *text, dir.filePath(name));
    }
    errors.append(source.errors());
    if (errors.size() > errorsBefore)
        return std::nullopt;
    return source.build(collator);
}

} // namespace orv::datagen
