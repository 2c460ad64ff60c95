#include "core/i18n/formatter.h"

#include <unicode/currunit.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

namespace number = icu::number;

struct Locales {
    icu::Locale general;
    icu::Locale euro;
};

Locales localesOf(Language language)
{
    if (language == Language::English)
        return {icu::Locale("en", "GB"), icu::Locale("en", "IE")};
    return {icu::Locale("it", "IT"), icu::Locale("it", "IT")};
}

void append(QString &out, const icu::UnicodeString &text)
{
    out.append(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The text of a formatted number followed by `suffix`. ICU only fails here when its locale data
// is missing; the plain number is better than an empty label then.
template<typename Value>
QString numberText(const number::LocalizedNumberFormatter &formatter, Value value,
                   QStringView suffix, double shownValue)
{
    UErrorCode status = U_ZERO_ERROR;
    const number::FormattedNumber formatted = [&] {
        if constexpr (std::is_integral_v<Value>)
            return formatter.formatInt(value, status);
        else
            return formatter.formatDouble(value, status);
    }();
    const icu::UnicodeString &text = formatted.toTempString(status);
    QString out;
    if (U_FAILURE(status)) {
        out = QString::number(shownValue);
    } else {
        out.reserve(text.length() + suffix.size());
        append(out, text);
    }
    out.append(suffix);
    return out;
}

struct RelativeUnit {
    double limit; // seconds; the first row above |d| is used
    URelativeDateTimeUnit unit;
    double divisor;
};

// An average month (30.4375 days) and year (365.25 days) keep the steps free of calendar
// arithmetic; beyond a year the date itself is clearer than "13 months ago".
constexpr std::array kRelativeUnits{
    RelativeUnit{60, UDAT_REL_UNIT_SECOND, 1},
    RelativeUnit{3600, UDAT_REL_UNIT_MINUTE, 60},
    RelativeUnit{86400, UDAT_REL_UNIT_HOUR, 3600},
    RelativeUnit{604800, UDAT_REL_UNIT_DAY, 86400},
    RelativeUnit{2629800, UDAT_REL_UNIT_WEEK, 604800},
    RelativeUnit{31557600, UDAT_REL_UNIT_MONTH, 2629800},
};

} // namespace

Formatter::Formatter(Language language)
    : m_language(language)
{
    const Locales locales = localesOf(language);
    UErrorCode status = U_ZERO_ERROR;
    m_eurUnits = number::NumberFormatter::withLocale(locales.euro)
                     .scale(number::Scale::powerOfTen(-2))
                     .precision(number::Precision::fixedFraction(2));
    m_creditUnits = number::NumberFormatter::withLocale(locales.general)
                        .scale(number::Scale::byDouble(0.5))
                        .precision(number::Precision::minMaxFraction(0, 1))
                        .roundingMode(UNUM_ROUND_HALFUP);
    m_euro = number::NumberFormatter::withLocale(locales.euro)
                 .unit(icu::CurrencyUnit(u"EUR", status))
                 .scale(number::Scale::powerOfTen(-2));
    m_size = number::NumberFormatter::withLocale(locales.general)
                 .precision(number::Precision::minMaxFraction(0, 2))
                 .roundingMode(UNUM_ROUND_HALFUP);

    // The short styles of en-GB and it-IT are 24-hour and joined by ", ". Skeletons are not used:
    // for it-IT they give a four-digit year instead of the locale's short date.
    m_dateTime.reset(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kShort, locales.general));
    m_date.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locales.general));

    // Long style without capitalisation gives the words the feed shows mid-sentence
    // ("settimana scorsa").
    status = U_ZERO_ERROR;
    m_relative = std::make_unique<icu::RelativeDateTimeFormatter>(locales.general, status);
    if (U_FAILURE(status))
        m_relative.reset();
}

Formatter::~Formatter() = default;

const Formatter &Formatter::of(Language language)
{
    thread_local std::array<std::unique_ptr<Formatter>, 2> formatters;
    auto &slot = formatters[static_cast<std::size_t>(language)];
    if (!slot)
        slot = std::make_unique<Formatter>(language);
    return *slot;
}

QString Formatter::amount(qint64 units, WalletKind kind) const
{
    if (kind == WalletKind::Eur)
        return numberText(m_eurUnits, units, u" EUR", units / 100.0);
    const QStringView word = m_language == Language::English ? u" credits" : u" crediti";
    return numberText(m_creditUnits, units, word, units / 2.0);
}

QString Formatter::euro(qint64 cents) const
{
    return numberText(m_euro, cents, {}, cents / 100.0);
}

QString Formatter::dateTime(qint64 msecs) const
{
    if (!m_dateTime)
        return QDateTime::fromMSecsSinceEpoch(msecs).toString(Qt::ISODate);
    icu::UnicodeString text;
    m_dateTime->format(static_cast<UDate>(msecs), text);
    QString out;
    append(out, text);
    return out;
}

QString Formatter::date(qint64 msecs) const
{
    if (!m_date)
        return QDateTime::fromMSecsSinceEpoch(msecs).date().toString(Qt::ISODate);
    icu::UnicodeString text;
    m_date->format(static_cast<UDate>(msecs), text);
    QString out;
    append(out, text);
    return out;
}

QString Formatter::relative(qint64 msecs, qint64 nowMsecs) const
{
    const double seconds = static_cast<double>(msecs - nowMsecs) / 1000.0;
    const auto row =
        std::find_if(kRelativeUnits.begin(), kRelativeUnits.end(),
                     [&](const RelativeUnit &r) { return std::abs(seconds) < r.limit; });
    if (row == kRelativeUnits.end() || !m_relative)
        return date(msecs);

    // Halves round upwards: -1.5 minutes is "1 minute ago", 1.5 minutes "in 2 minutes".
    // Adding 0.0 turns -0 into 0, so that a moment just past reads "now".
    const double count = std::floor(seconds / row->divisor + 0.5) + 0.0;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    m_relative->format(count, row->unit, text, status);
    if (U_FAILURE(status))
        return date(msecs);
    QString out;
    append(out, text);
    return out;
}

QString Formatter::size(qint64 bytes) const
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * 1024;
    if (bytes < kKiB)
        return QString::number(bytes) + u" B"_s;
    if (bytes < kMiB) {
        const double kib = static_cast<double>(bytes) / kKiB;
        return numberText(m_size, kib, u" KiB", kib);
    }
    const double mib = static_cast<double>(bytes) / kMiB;
    return numberText(m_size, mib, u" MiB", mib);
}

} // namespace orv
