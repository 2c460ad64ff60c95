/*
 * Builds preferences in layers, converts them to and from a JSON record, and normalises server
 * addresses. The defaults form the base, a stored record is laid over them, and the result is
 * written back together with the unknown fields it carried.
 */
#include "core/storage/preferences.h"

#include "core/net/addressrule.h"

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr auto kLanguage = "language"_L1;
constexpr auto kServer = "server"_L1;
constexpr auto kNotifications = "notifications"_L1;
constexpr auto kSound = "sound"_L1;
constexpr auto kKeepSignedIn = "keepSignedIn"_L1;
constexpr auto kSavedEmail = "savedEmail"_L1;

void takeString(const QJsonObject &stored, QLatin1StringView name, QString &field)
{
    // An absent name gives an undefined value, which fails the type check below, so the field
    // keeps what it had.
    const QJsonValue value = stored.value(name);
    if (value.isString())
        field = value.toString();
}

void takeBool(const QJsonObject &stored, QLatin1StringView name, bool &field)
{
    const QJsonValue value = stored.value(name);
    if (value.isBool())
        field = value.toBool();
}

QString withoutTrailingSlashes(QString text)
{
    // Removes every trailing slash: "a//" becomes "a", and "/" becomes empty.
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

QString languageForSystemTag(const QString &tag)
{
    // A prefix test, so "it-IT" and "IT" both give "it", while "de-DE" gives "en".
    if (tag.isEmpty() || tag.toLower().startsWith(u"it"_s))
        return u"it"_s;
    return u"en"_s;
}

Preferences Preferences::defaults(const QString &systemLanguageTag)
{
    Preferences prefs;
    prefs.language = languageForSystemTag(systemLanguageTag);
    prefs.server = kDefaultServer.toString();
    return prefs;
}

Preferences Preferences::merged(const Preferences &base, const QJsonObject &stored)
{
    Preferences prefs = base;
    takeString(stored, kLanguage, prefs.language);
    takeString(stored, kServer, prefs.server);
    takeBool(stored, kNotifications, prefs.notifications);
    takeBool(stored, kSound, prefs.sound);
    takeBool(stored, kKeepSignedIn, prefs.keepSignedIn);
    takeString(stored, kSavedEmail, prefs.savedEmail);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QString &key = it.key();
        // A known name left out of this condition would also land in extra and so affect
        // operator==.
        if (key != kLanguage && key != kServer && key != kNotifications && key != kSound
            && key != kKeepSignedIn && key != kSavedEmail) {
            prefs.extra.insert(key, it.value());
        }
    }
    return prefs;
}

QJsonObject Preferences::toJson() const
{
    // Starting from extra lets the known fields win, since insert replaces a value of the same
    // name.
    QJsonObject json = extra;
    json.insert(kLanguage, language);
    json.insert(kServer, server);
    json.insert(kNotifications, notifications);
    json.insert(kSound, sound);
    json.insert(kKeepSignedIn, keepSignedIn);
    json.insert(kSavedEmail, savedEmail);
    return json;
}

std::optional<QString> acceptedServerAddress(const QString &text)
{
    // Whitespace goes first; otherwise the slash in "a/ " would not be at the end and would stay.
    const QString trimmed = withoutTrailingSlashes(text.trimmed());
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !isSecureOrLocal(url))
        return std::nullopt;
    return trimmed;
}

QString serverBase(const Preferences &prefs)
{
    return withoutTrailingSlashes(prefs.server);
}

QString serverScope(const Preferences &prefs)
{
    // A stored "a/" has base "a" but scope "a/", so TokenStore::get, which compares scopes
    // exactly, treats "a" and "a/" as different servers.
    return prefs.server;
}

} // namespace orv
