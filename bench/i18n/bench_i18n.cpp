// Cost of the display formatting over batches of 100,000 varied values, in each language. Every
// group ("/number-it", "/date-en", ...) has one reference measured in the same run, the bare ICU
// call that the functions of the group wrap, with the same batch; so the batch times read as
// ratios. The counter "per_call" is the time of one call.

#include "core/i18n/formatting.h"

#include <benchmark/benchmark.h>

#include <unicode/datefmt.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

constexpr int kBatch = 100'000;
// 2025-12-31T13:05:00Z, the "now" of the relative times.
constexpr qint64 kNowMsecs = 1767186300000;

// A fixed pseudo-random sequence, so that every run formats the same values.
class Sequence {
public:
    quint64 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 17;
    }
    qint64 between(qint64 low, qint64 high)
    {
        return low + static_cast<qint64>(next() % static_cast<quint64>(high - low));
    }

private:
    quint64 m_state = 0x2545F4914F6CDD1DULL;
};

const std::vector<qint64> &amounts()
{
    static const std::vector<qint64> values = [] {
        Sequence sequence;
        std::vector<qint64> out(kBatch);
        for (qint64 &value : out)
            value = sequence.between(-1'000'000, 100'000'000);
        return out;
    }();
    return values;
}

// Instants up to two years from now, either side, spread over orders of magnitude as real feeds
// are: every unit of the relative table occurs, and some reach the medium date.
const std::vector<qint64> &instants()
{
    static const std::vector<qint64> values = [] {
        Sequence sequence;
        std::vector<qint64> out(kBatch);
        for (qint64 &value : out) {
            const qint64 scale = qint64{1000} << sequence.between(0, 27);
            value = kNowMsecs + sequence.between(-scale, scale);
        }
        return out;
    }();
    return values;
}

// The same instants as the server writes them.
const std::vector<QString> &isoTexts()
{
    static const std::vector<QString> values = [] {
        std::vector<QString> out;
        out.reserve(kBatch);
        for (const qint64 msecs : instants())
            out.push_back(
                QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs));
        return out;
    }();
    return values;
}

icu::Locale localeOf(Language language)
{
    return language == Language::English ? icu::Locale("en", "GB") : icu::Locale("it", "IT");
}

void perCall(benchmark::State &state)
{
    state.counters["per_call"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// --- Numbers -------------------------------------------------------------------------------

void formatAmountEur(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const qint64 units : amounts())
            benchmark::DoNotOptimize(formatAmount(units, WalletKind::Eur, language));
    }
    perCall(state);
}

void formatAmountCredits(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const qint64 units : amounts())
            benchmark::DoNotOptimize(formatAmount(units, WalletKind::Credits, language));
    }
    perCall(state);
}

void formatEuroCurrency(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const qint64 cents : amounts())
            benchmark::DoNotOptimize(formatEuro(cents, language));
    }
    perCall(state);
}

void formatSizeBytes(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const qint64 value : amounts())
            benchmark::DoNotOptimize(formatSize(value < 0 ? -value * 64 : value * 64, language));
    }
    perCall(state);
}

icu::number::LocalizedNumberFormatter centsFormatter(Language language)
{
    return icu::number::NumberFormatter::withLocale(localeOf(language))
        .scale(icu::number::Scale::powerOfTen(-2))
        .precision(icu::number::Precision::fixedFraction(2));
}

// Reference: one ICU number formatter, built once, its text copied into a QString.
void referenceIcuNumber(benchmark::State &state, Language language)
{
    const auto formatter = centsFormatter(language);
    for (auto _ : state) {
        for (const qint64 units : amounts()) {
            UErrorCode status = U_ZERO_ERROR;
            const auto formatted = formatter.formatInt(units, status);
            benchmark::DoNotOptimize(toQString(formatted.toTempString(status)));
        }
    }
    perCall(state);
}

// Qt's own locale-aware fixed-point text, for comparison (it cannot do the currency style).
void qtNumber(benchmark::State &state, Language language)
{
    const QLocale locale(language == Language::English ? u"en_GB"_s : u"it_IT"_s);
    for (auto _ : state) {
        for (const qint64 units : amounts())
            benchmark::DoNotOptimize(locale.toString(static_cast<double>(units) / 100.0, 'f', 2));
    }
    perCall(state);
}

// What keeping the formatters saves: the same ICU call with its formatter built every time.
void uncachedIcuNumber(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const qint64 units : amounts()) {
            UErrorCode status = U_ZERO_ERROR;
            const auto formatted = centsFormatter(language).formatInt(units, status);
            benchmark::DoNotOptimize(toQString(formatted.toTempString(status)));
        }
    }
    perCall(state);
}

// --- Dates ---------------------------------------------------------------------------------

void formatDateTimeText(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const QString &text : isoTexts())
            benchmark::DoNotOptimize(formatDateTime(text, language));
    }
    perCall(state);
}

void formatDateText(benchmark::State &state, Language language)
{
    for (auto _ : state) {
        for (const QString &text : isoTexts())
            benchmark::DoNotOptimize(formatDate(text, language));
    }
    perCall(state);
}

// Reading the server's text alone: the part of the date functions that is not ICU.
void qtIsoParse(benchmark::State &state, Language)
{
    for (auto _ : state) {
        for (const QString &text : isoTexts()) {
            const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
            benchmark::DoNotOptimize(parsed.toMSecsSinceEpoch());
        }
    }
    perCall(state);
}

// Reference: the bare ICU short date-time format of an instant already parsed.
void referenceIcuDateTime(benchmark::State &state, Language language)
{
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kShort, localeOf(language)));
    for (auto _ : state) {
        for (const qint64 msecs : instants()) {
            icu::UnicodeString text;
            format->format(static_cast<UDate>(msecs), text);
            benchmark::DoNotOptimize(toQString(text));
        }
    }
    perCall(state);
}

// --- Relative times ------------------------------------------------------------------------

void formatRelativeText(benchmark::State &state, Language language)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNowMsecs, Qt::UTC);
    for (auto _ : state) {
        for (const QString &text : isoTexts())
            benchmark::DoNotOptimize(formatRelative(text, language, now));
    }
    perCall(state);
}

// Reference: the bare ICU relative format of a count already chosen.
void referenceIcuRelative(benchmark::State &state, Language language)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter format(localeOf(language), status);
    for (auto _ : state) {
        for (const qint64 msecs : instants()) {
            icu::UnicodeString text;
            const double hours = static_cast<double>((msecs - kNowMsecs) / 3'600'000 % 24);
            format.format(hours, UDAT_REL_UNIT_HOUR, text, status);
            benchmark::DoNotOptimize(toQString(text));
        }
    }
    perCall(state);
}

using Benchmark = void (*)(benchmark::State &, Language);

struct Entry {
    const char *name;
    const char *group;
    Benchmark run;
};

constexpr Entry kEntries[] = {
    {"formatAmount_eur", "number", formatAmountEur},
    {"formatAmount_credits", "number", formatAmountCredits},
    {"formatEuro", "number", formatEuroCurrency},
    {"formatSize", "number", formatSizeBytes},
    {"qtNumber", "number", qtNumber},
    {"uncachedIcuNumber", "number", uncachedIcuNumber},
    {"reference_icuNumber", "number", referenceIcuNumber},
    {"formatDateTime", "date", formatDateTimeText},
    {"formatDate", "date", formatDateText},
    {"qtIsoParse", "date", qtIsoParse},
    {"reference_icuDateTime", "date", referenceIcuDateTime},
    {"formatRelative", "relative", formatRelativeText},
    {"reference_icuRelative", "relative", referenceIcuRelative},
};

} // namespace

int main(int argc, char **argv)
{
    for (const Language language : {Language::Italian, Language::English}) {
        for (const Entry &entry : kEntries) {
            const std::string name = std::string(entry.name) + '/' + entry.group + '-'
                                     + (language == Language::English ? "en" : "it");
            benchmark::RegisterBenchmark(name.c_str(), entry.run, language)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
