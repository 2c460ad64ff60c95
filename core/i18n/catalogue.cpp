/*
 * Loads the JSON files into hash tables once and answers text and label lookups from memory. The
 * tables are filled in Catalogue::load; the const lookups then pick one by the numeric value of
 * the language and fall back step by step when an entry is absent. Filling placeholders is a
 * separate pass over a finished text and uses none of the tables.
 */
#include "core/i18n/catalogue.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr std::array kLanguages{Language::Italian, Language::English};

// The enumerator values serve as array indexes, Italian 0 and English 1; a third language would
// need an entry in kLanguages and larger arrays wherever the size is 2.
std::size_t indexOf(Language language)
{
    return static_cast<std::size_t>(language);
}

// An unreadable file, broken JSON and a top-level array all end as an empty object, so load needs
// no error path.
QJsonObject readObject(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QHash<QString, QString> stringTable(const QJsonObject &object)
{
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Numbers, nulls and nested objects are dropped, not stored as empty texts, so looking up
        // such a key takes the fallback.
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

// {code: {"en": label, "it": label}} split into one table per language.
std::array<QHash<QString, QString>, 2> labelTables(const QJsonObject &object)
{
    std::array<QHash<QString, QString>, 2> tables;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonObject labels = it.value().toObject();
        for (const Language language : kLanguages) {
            // A code labelled only in Italian gets no English entry: state() then returns the bare
            // code in English, without the Italian fallback that text() has.
            const QJsonValue label = labels.value(languageCode(language));
            if (label.isString())
                tables[indexOf(language)].insert(it.key(), label.toString());
        }
    }
    return tables;
}

// ASCII only: an accented letter ends the name, and the braces stay plain text.
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || c == u'_';
}

} // namespace

Catalogue Catalogue::load(const QString &folder)
{
    Catalogue catalogue;
    for (const Language language : kLanguages) {
        catalogue.m_texts[indexOf(language)] =
            stringTable(readObject(folder, languageCode(language) + u".json"_s));
    }

    const QJsonObject labels = readObject(folder, u"labels.json"_s);
    catalogue.m_states = labelTables(labels.value("states"_L1).toObject());
    catalogue.m_events = labelTables(labels.value("events"_L1).toObject());
    const QJsonObject errors = labels.value("errors"_L1).toObject();
    // Only the English error texts are kept, because I18nProvider::error shows the API error's own
    // message in Italian.
    catalogue.m_errors = stringTable(errors.value("en"_L1).toObject());
    catalogue.m_genericError = labels.value("generic"_L1).toObject().value("en"_L1).toString();
    const QJsonObject cancelled = labels.value("cancelled"_L1).toObject();
    for (const Language language : kLanguages) {
        catalogue.m_cancelled[indexOf(language)] =
            cancelled.value(languageCode(language)).toString();
    }
    return catalogue;
}

QString Catalogue::text(Language language, const QString &key) const
{
    const auto &own = m_texts[indexOf(language)];
    if (const auto it = own.constFind(key); it != own.constEnd())
        return *it;
    const auto &italian = m_texts[indexOf(Language::Italian)];
    if (const auto it = italian.constFind(key); it != italian.constEnd())
        return *it;
    return key;
}

QString Catalogue::state(Language language, const QString &code) const
{
    return m_states[indexOf(language)].value(code, code);
}

QString Catalogue::event(Language language, const QString &kind) const
{
    const auto &events = m_events[indexOf(language)];
    if (const auto it = events.constFind(kind); it != events.constEnd())
        return *it;
    return state(language, kind);
}

QString Catalogue::englishError(const QString &code) const
{
    if (const auto it = m_errors.constFind(code); it != m_errors.constEnd())
        return *it;
    // The code is joined on directly, so any separator must be part of the generic text.
    return m_genericError + code;
}

QString Catalogue::cancelled(Language language) const
{
    return m_cancelled[indexOf(language)];
}

QString fillPlaceholders(const QString &text, const QVariantHash &values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0)
            break;
        qsizetype end = open + 1;
        while (end < text.size() && isNameChar(text.at(end)))
            ++end;
        // Rejects "{}" for its empty name and "{abc" for its missing brace; the size check must
        // come before at(end).
        const bool isPlaceholder = end > open + 1 && end < text.size() && text.at(end) == u'}';
        if (!isPlaceholder) {
            // Not a placeholder: keep the brace and look again from the next character, which
            // may open one ("{{n}}").
            out.append(QStringView(text).sliced(i, open + 1 - i));
            i = open + 1;
            continue;
        }
        // In "Hi {n}!" open is 3 and end is 5: "Hi " is copied, "n" is looked up, and the scan
        // resumes at 6.
        out.append(QStringView(text).sliced(i, open - i));
        const QVariant value = values.value(text.sliced(open + 1, end - open - 1));
        if (value.isValid() && !value.isNull())
            out.append(value.toString());
        else
            out.append(QStringView(text).sliced(open, end + 1 - open));
        i = end + 1;
    }
    // Copies the rest after the last brace handled, or the whole text if it has none.
    out.append(QStringView(text).sliced(i));
    return out;
}

} // namespace orv
