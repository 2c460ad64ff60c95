/*
 * Judges account form input without touching widgets: password length, a password score, and the
 * verdict on a typed server address.
 */
#include "shell/signin/accountrules.h"

#include "core/storage/preferences.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

[[nodiscard]] bool isAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}
[[nodiscard]] bool isAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
[[nodiscard]] bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool isLongEnoughPassword(const QString &password)
{
    return password.size() >= kMinPasswordLength;
}

int passwordStrength(const QString &password)
{
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool other = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        upper = upper || isAsciiUpper(u);
        lower = lower || isAsciiLower(u);
        digit = digit || isAsciiDigit(u);
        other = other || !(isAsciiUpper(u) || isAsciiLower(u) || isAsciiDigit(u));
    }
    // "Abcdefgh1234!" has 13 code units: one point for 12 or more, none for 16, one for mixed
    // case, one for digit plus other character, so 3.
    int score = 0;
    score += password.size() >= kMinPasswordLength ? 1 : 0;
    score += password.size() >= 16 ? 1 : 0;
    score += upper && lower ? 1 : 0;
    score += digit && other ? 1 : 0;
    return score;
}

ServerEntry evaluateServerText(const QString &text)
{
    if (const std::optional<QString> accepted = acceptedServerAddress(text))
        return {ServerEntry::Verdict::Accepted, *accepted};
    // Reached only for refused text, to tell blank from wrong: " // " shrinks to nothing and is
    // Empty, while "abc/" leaves "abc" and is Invalid.
    QString rest = text.trimmed();
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return {rest.isEmpty() ? ServerEntry::Verdict::Empty : ServerEntry::Verdict::Invalid, {}};
}

} // namespace orv
