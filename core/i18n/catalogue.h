#pragma once

#include "core/i18n/formatting.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <array>

namespace orv {

// The interface texts of both languages and the label tables, read once and then only looked up.
// No lookup fails: a missing entry gives back what was looked up.
class Catalogue final {
public:
    // Reads en.json, it.json (flat maps of dotted keys to texts) and labels.json (state, event
    // and error labels) in `folder`, a directory or a resource folder such as ":/i18n". A file
    // that is missing or is not a JSON object leaves its tables empty.
    [[nodiscard]] static Catalogue load(const QString &folder);

    // The language's text of `key`; else the Italian one, so that a text not yet translated
    // still shows; else the key.
    [[nodiscard]] QString text(Language language, const QString &key) const;
    // The label of a state or movement code, or the code.
    [[nodiscard]] QString state(Language language, const QString &code) const;
    // The event label of the kind; else its state label; else the kind.
    [[nodiscard]] QString event(Language language, const QString &kind) const;
    // The English text of an API error code; for a code without one, the generic text with the
    // code as its reference.
    [[nodiscard]] QString englishError(const QString &code) const;
    // The text for a request the user or the program cancelled.
    [[nodiscard]] QString cancelled(Language language) const;

private:
    using Table = QHash<QString, QString>;
    using PerLanguage = std::array<Table, 2>;

    PerLanguage m_texts;
    PerLanguage m_states;
    PerLanguage m_events;
    Table m_errors;
    QString m_genericError;
    std::array<QString, 2> m_cancelled;
};

// `text` with each placeholder `{name}` (letters, digits and "_") replaced by the value of that
// name as text. A placeholder without a value, or with a null one, stays as written, braces
// included; inserted values are not searched for placeholders again.
[[nodiscard]] QString fillPlaceholders(const QString &text, const QVariantHash &values);

} // namespace orv
