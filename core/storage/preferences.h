#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace orv {

// The server used until the user chooses another one. A reserved placeholder address: the
// public endpoint is configured per deployment.
inline constexpr QStringView kDefaultServer = u"https://api.orvanta.example";

// The user's preferences, held in memory from start to exit. Fields of a stored record that this
// version does not know are kept in `extra` and written back with the next change.
struct Preferences {
    QString language;
    QString server;
    bool notifications = true;
    bool sound = true;
    bool keepSignedIn = true;
    QString savedEmail;
    QJsonObject extra;

    // The defaults for a system whose preferred language tag is `systemLanguageTag` (empty when
    // the system reports none).
    [[nodiscard]] static Preferences defaults(const QString &systemLanguageTag);
    // `stored` applied over `base`, field by field; a field of the wrong type keeps the default.
    [[nodiscard]] static Preferences merged(const Preferences &base, const QJsonObject &stored);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const Preferences &, const Preferences &) = default;
};

// Some fields of Preferences; the absent ones stay as they are.
struct PreferencesPatch {
    std::optional<QString> language;
    std::optional<QString> server;
    std::optional<bool> notifications;
    std::optional<bool> sound;
    std::optional<bool> keepSignedIn;
    std::optional<QString> savedEmail;
};

// "it" when the tag, lower-cased, starts with "it" or when there is no tag; otherwise "en".
[[nodiscard]] QString languageForSystemTag(const QString &tag);

// A server address as the user typed it, accepted or not: trimmed, trailing "/" removed, and
// kept only when it is an absolute HTTPS address, or plain HTTP to this machine (localhost,
// 127.0.0.1, [::1]). Nothing for anything else, an empty text included.
[[nodiscard]] std::optional<QString> acceptedServerAddress(const QString &text);

// The server address as every request URL starts with it: without trailing "/".
[[nodiscard]] QString serverBase(const Preferences &prefs);
// The server address exactly as stored: the scope of tokens, event state and drafts.
[[nodiscard]] QString serverScope(const Preferences &prefs);

} // namespace orv
