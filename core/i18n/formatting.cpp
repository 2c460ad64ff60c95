#include "core/i18n/formatting.h"

#include "core/i18n/formatter.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

constexpr QStringView kNoDate = u"\u2014";

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The instant of a server date-time text, in milliseconds since the epoch.
std::optional<qint64> instantOf(const QString &dateTime)
{
    if (dateTime.isEmpty())
        return std::nullopt;
    // Servers write up to seven fraction digits. Qt rounds them to milliseconds, which carries
    // 14:05:59.9999999 into 14:06; cut them to milliseconds as written instead.
    const qsizetype dot = dateTime.indexOf(u'.');
    qsizetype digitsEnd = dot + 1;
    while (dot >= 0 && digitsEnd < dateTime.size() && isAsciiDigit(dateTime.at(digitsEnd)))
        ++digitsEnd;
    const QDateTime parsed =
        dot >= 0 && digitsEnd - dot > 4 ? QDateTime::fromString(
            QString(dateTime).remove(dot + 4, digitsEnd - dot - 4), Qt::ISODateWithMs)
                                        : QDateTime::fromString(dateTime, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

// The white space that users paste along with numbers, no-break and narrow spaces included.
bool isWhite(QChar c)
{
    return c.isSpace() || c == u'\uFEFF';
}

// One or more digits, optionally a dot and one or more digits.
bool isPlainDecimal(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.first(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.sliced(dot + 1);
    auto allDigits = [](QStringView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), isAsciiDigit);
    };
    return allDigits(whole) && (dot < 0 || allDigits(fraction));
}

// The largest whole number a double holds exactly: a larger product cannot be trusted to be
// the amount the user typed.
constexpr double kLargestExactInteger = 9007199254740991.0;

} // namespace

Language languageFromCode(QStringView code)
{
    return code == u"en" ? Language::English : Language::Italian;
}

QString languageCode(Language language)
{
    return language == Language::English ? u"en"_s : u"it"_s;
}

QString formatAmount(qint64 units, WalletKind kind, Language language)
{
    return Formatter::of(language).amount(units, kind);
}

QString formatEuro(qint64 cents, Language language)
{
    return Formatter::of(language).euro(cents);
}

QString formatDateTime(const QString &dateTime, Language language)
{
    const auto instant = instantOf(dateTime);
    return instant ? Formatter::of(language).dateTime(*instant) : kNoDate.toString();
}

QString formatDate(const QString &dateTime, Language language)
{
    const auto instant = instantOf(dateTime);
    return instant ? Formatter::of(language).date(*instant) : kNoDate.toString();
}

QString formatRelative(const QString &dateTime, Language language, const QDateTime &now)
{
    const auto instant = instantOf(dateTime);
    if (!instant)
        return kNoDate.toString();
    return Formatter::of(language).relative(*instant, now.toMSecsSinceEpoch());
}

QString formatSize(qint64 bytes, Language language)
{
    return Formatter::of(language).size(bytes);
}

std::optional<double> parseUserNumber(QStringView text)
{
    // Dropping every white character also trims the text.
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!isWhite(c))
            compact.append(c);
    }

    // A dot before exactly three digits groups thousands ("1.234,5", "1.500"); any other dot is
    // the decimal sign ("1.5"). Each dot is judged on the text as typed.
    QString number;
    number.reserve(compact.size());
    for (qsizetype i = 0; i < compact.size(); ++i) {
        const QChar c = compact.at(i);
        const bool groupsThousands =
            c == u'.' && i + 3 < compact.size() && isAsciiDigit(compact.at(i + 1))
            && isAsciiDigit(compact.at(i + 2)) && isAsciiDigit(compact.at(i + 3))
            && (i + 4 == compact.size() || !isAsciiDigit(compact.at(i + 4)));
        if (!groupsThousands)
            number.append(c);
    }
    const qsizetype comma = number.indexOf(u',');
    if (comma >= 0)
        number[comma] = u'.';

    if (!isPlainDecimal(number))
        return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> amountToUnits(double amount, WalletKind kind)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    const double factor = kind == WalletKind::Eur ? 100.0 : 2.0;
    // Three decimals absorb the binary error of decimal fractions (1.1 euros is
    // 110.00000000000001 cents) while a real fraction of a unit stays visible.
    const double units = std::round(amount * factor * 1000.0) / 1000.0;
    if (units < 0 || units != std::floor(units) || units > kLargestExactInteger)
        return std::nullopt;
    return static_cast<qint64>(units);
}

double unitsToAmount(qint64 units, WalletKind kind)
{
    return static_cast<double>(units) / (kind == WalletKind::Eur ? 100.0 : 2.0);
}

QString tierLabel(const QString &tierName, Language language)
{
    if (language == Language::English && tierName == u"Listino base")
        return u"Base price list"_s;
    return tierName;
}

} // namespace orv
