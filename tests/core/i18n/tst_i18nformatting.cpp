/*
 * Checks the texts that the formatting functions give for amounts, dates, sizes and labels, and
 * the numbers that the parsing functions read back. A slot with a matching `_data` slot runs once
 * for each row of that table, and QFETCH reads the row's columns by name. The language is an
 * argument of each formatting call, so one row can check English and Italian side by side. The
 * process time zone is the only state shared between tests; it has to be set first, because the
 * expected hours and days are written for it.
 */
#include "core/i18n/formatting.h"

#include <QtTest/QTest>

#include <unicode/timezone.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// One constant feeds both Qt and ICU, so parsing and display can't disagree. The expected texts
// assume its offsets: one hour ahead of UTC in winter, two in summer.
constexpr auto kZone = "Europe/Rome";
// Expected wherever there is no readable time to show: null, empty or unparseable input.
constexpr QStringView kDash = u"\u2014";

// Both languages are checked by every row: `english` and `italian` are the expected texts.
void addLanguageColumns()
{
    // Called after the input columns are added, because a row's `<<` values must follow the order
    // of the columns: input first, then English, then Italian.
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("italian");
}

} // namespace

class FormattingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Dates are shown in the local zone: pin it for Qt's parsing of local texts (TZ) and for ICU
    // (its default zone) before anything is formatted.
    void initTestCase()
    {
        // Must come before `tzset()`, which makes the C library read TZ again; a zone cached
        // earlier could otherwise stay in use.
        qputenv("TZ", kZone);
        tzset();
        // `adoptDefault` takes ownership of the zone that `createTimeZone` allocates, so nothing
        // is deleted here.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(kZone));
    }

    void amount_data()
    {
        // Qt Test checks each streamed value against its column's type, which is why the rows use
        // LL literals: a plain int would not match qint64.
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("kind");
        addLanguageColumns();
        // Units are whole numbers of the smallest step: a cent for euros, half a credit for
        // credits. Here 123456 / 100 gives 1,234.56.
        QTest::newRow("euros, grouped")
            << 123456LL << u"eur"_s << u"1,234.56 EUR"_s << u"1.234,56 EUR"_s;
        QTest::newRow("negative euros") << -500LL << u"eur"_s << u"-5.00 EUR"_s << u"-5,00 EUR"_s;
        QTest::newRow("zero euros") << 0LL << u"eur"_s << u"0.00 EUR"_s << u"0,00 EUR"_s;
        QTest::newRow("one cent") << 1LL << u"eur"_s << u"0.01 EUR"_s << u"0,01 EUR"_s;
        QTest::newRow("large balance")
            << 123456789012LL << u"eur"_s << u"1,234,567,890.12 EUR"_s << u"1.234.567.890,12 EUR"_s;
        QTest::newRow("half credit") << 1LL << u"credits"_s << u"0.5 credits"_s << u"0,5 crediti"_s;
        QTest::newRow("one and a half")
            << 3LL << u"credits"_s << u"1.5 credits"_s << u"1,5 crediti"_s;
        // 2 / 2 is 1, shown without decimals, and the word keeps its plural form even for one.
        QTest::newRow("no singular") << 2LL << u"credits"_s << u"1 credits"_s << u"1 crediti"_s;
        // 2469 / 2 is 1234.5, so grouping applies to credits as well as euros.
        QTest::newRow("credits, grouped")
            << 2469LL << u"credits"_s << u"1,234.5 credits"_s << u"1.234,5 crediti"_s;
        QTest::newRow("negative credits")
            << -3LL << u"credits"_s << u"-1.5 credits"_s << u"-1,5 crediti"_s;
        // The kind decides the divisor as well as the word: 4 units are 2 credits, but would be
        // 0.04 if taken as euros.
        QTest::newRow("unknown kind is credits")
            << 4LL << u"gold"_s << u"2 credits"_s << u"2 crediti"_s;
        QTest::newRow("kind is case-sensitive")
            << 4LL << u"EUR"_s << u"2 credits"_s << u"2 crediti"_s;
    }
    void amount()
    {
        QFETCH(qint64, units);
        QFETCH(QString, kind);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        // The kind passes through `walletKindFromCode`, so each row checks the mapping of the code
        // together with the formatting.
        QCOMPARE(formatAmount(units, walletKindFromCode(kind), Language::English), english);
        QCOMPARE(formatAmount(units, walletKindFromCode(kind), Language::Italian), italian);
    }

    void euro_data()
    {
        QTest::addColumn<qint64>("cents");
        addLanguageColumns();
        // Italian puts the symbol last, after a no-break space (U+00A0). An ordinary space in the
        // expected text would look the same and fail the comparison.
        QTest::newRow("grouped") << 123456LL << u"€1,234.56"_s << u"1.234,56\u00A0€"_s;
        // The minus sign goes before the symbol in English, not between symbol and digits.
        QTest::newRow("negative") << -500LL << u"-€5.00"_s << u"-5,00\u00A0€"_s;
        QTest::newRow("zero") << 0LL << u"€0.00"_s << u"0,00\u00A0€"_s;
        QTest::newRow("cents only") << 5LL << u"€0.05"_s << u"0,05\u00A0€"_s;
    }
    void euro()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(formatEuro(cents, Language::English), english);
        QCOMPARE(formatEuro(cents, Language::Italian), italian);
    }

    void dateTime_data()
    {
        QTest::addColumn<QString>("text");
        addLanguageColumns();
        // 13:05 UTC plus one hour is 14:05. English shows a four-digit year and Italian a
        // two-digit one.
        QTest::newRow("UTC, shown in winter time")
            << u"2025-12-31T13:05:00Z"_s << u"31/12/2025, 14:05"_s << u"31/12/25, 14:05"_s;
        QTest::newRow("offset") << u"2025-12-31T14:05:00+01:00"_s << u"31/12/2025, 14:05"_s
                                << u"31/12/25, 14:05"_s;
        // Seconds are cut off, not rounded: 59.9999999 seconds must not carry 14:05 over to 14:06.
        // The fraction is also finer than the milliseconds a QDateTime holds.
        QTest::newRow("seven fraction digits") << u"2025-12-31T13:05:59.9999999+00:00"_s
                                               << u"31/12/2025, 14:05"_s << u"31/12/25, 14:05"_s;
        QTest::newRow("one fraction digit")
            << u"2025-12-31T13:05:59.9Z"_s << u"31/12/2025, 14:05"_s << u"31/12/25, 14:05"_s;
        // This row needs Qt and ICU in the same zone. If Qt read the text as UTC while ICU
        // displayed Rome time, the result would be 15:05.
        QTest::newRow("no offset is local time")
            << u"2025-12-31T14:05:00"_s << u"31/12/2025, 14:05"_s << u"31/12/25, 14:05"_s;
        // Summer time adds two hours, so 06:30 UTC becomes 08:30.
        QTest::newRow("summer time")
            << u"2025-07-01T06:30:00.000Z"_s << u"01/07/2025, 08:30"_s << u"01/07/25, 08:30"_s;
        // The conversion can move the day, month and year: 23:30 UTC is 00:30 on 1 January in the
        // local zone.
        QTest::newRow("next day locally")
            << u"2025-12-31T23:30:00Z"_s << u"01/01/2026, 00:30"_s << u"01/01/26, 00:30"_s;
        QTest::newRow("nothing") << QString() << kDash.toString() << kDash.toString();
        QTest::newRow("empty") << u""_s << kDash.toString() << kDash.toString();
        QTest::newRow("unreadable") << u"yesterday"_s << kDash.toString() << kDash.toString();
    }
    void dateTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(formatDateTime(text, Language::English), english);
        QCOMPARE(formatDateTime(text, Language::Italian), italian);
    }

    void date_data()
    {
        QTest::addColumn<QString>("text");
        addLanguageColumns();
        QTest::newRow("medium date")
            << u"2025-12-31T13:05:00Z"_s << u"31 Dec 2025"_s << u"31 dic 2025"_s;
        // The day is taken after conversion to local time, so an evening in UTC can already be the
        // next year.
        QTest::newRow("local date differs from UTC")
            << u"2025-12-31T23:30:00Z"_s << u"1 Jan 2026"_s << u"1 gen 2026"_s;
        // A text without a time keeps its own calendar day.
        QTest::newRow("date alone") << u"2025-03-09"_s << u"9 Mar 2025"_s << u"9 mar 2025"_s;
        QTest::newRow("nothing") << QString() << kDash.toString() << kDash.toString();
        QTest::newRow("empty") << u""_s << kDash.toString() << kDash.toString();
    }
    void date()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(formatDate(text, Language::English), english);
        QCOMPARE(formatDate(text, Language::Italian), italian);
    }

    // `offset` is the given time minus now, in milliseconds.
    void relative_data()
    {
        QTest::addColumn<qint64>("offset");
        addLanguageColumns();
        // `s` is a qint64, so the products below are computed in 64 bits and match the column
        // type. Thirteen average months are about 34 billion milliseconds, far beyond an int.
        constexpr qint64 s = 1000;
        constexpr qint64 day = 86400 * s;
        QTest::newRow("now") << 0LL << u"now"_s << u"ora"_s;
        QTest::newRow("a moment ago rounds to now") << -400LL << u"now"_s << u"ora"_s;
        QTest::newRow("1 second ago") << -1 * s << u"1 second ago"_s << u"1 secondo fa"_s;
        QTest::newRow("45 seconds ago") << -45 * s << u"45 seconds ago"_s << u"45 secondi fa"_s;
        // 59.6 seconds is still under a minute, so the unit is seconds; only then is the value
        // rounded, which gives 60 seconds and not 1 minute.
        QTest::newRow("unit chosen before rounding")
            << -59600LL << u"60 seconds ago"_s << u"60 secondi fa"_s;
        QTest::newRow("60 seconds is a minute") << -60 * s << u"1 minute ago"_s << u"1 minuto fa"_s;
        // Halves round towards positive infinity: -1.5 becomes -1 here, while +1.5 becomes 2 in
        // the next row.
        QTest::newRow("-1.5 minutes rounds to -1")
            << -90 * s << u"1 minute ago"_s << u"1 minuto fa"_s;
        QTest::newRow("+1.5 minutes rounds to 2")
            << 90 * s << u"in 2 minutes"_s << u"tra 2 minuti"_s;
        QTest::newRow("3 hours ago") << -3 * 3600 * s << u"3 hours ago"_s << u"3 ore fa"_s;
        QTest::newRow("yesterday") << -day << u"yesterday"_s << u"ieri"_s;
        QTest::newRow("tomorrow") << day << u"tomorrow"_s << u"domani"_s;
        // Italian has words of its own for two days back and two days ahead, where English gives a
        // count. The apostrophe is U+2019, not the ASCII one.
        QTest::newRow("2 days ago") << -2 * day << u"2 days ago"_s << u"l\u2019altro ieri"_s;
        QTest::newRow("in 2 days") << 2 * day << u"in 2 days"_s << u"dopodomani"_s;
        QTest::newRow("3 days ago") << -3 * day << u"3 days ago"_s << u"3 giorni fa"_s;
        // From 7 days on the unit is weeks, so -7 days counts as -1 week.
        QTest::newRow("7 days is last week") << -7 * day << u"last week"_s << u"settimana scorsa"_s;
        QTest::newRow("next week") << 7 * day << u"next week"_s << u"settimana prossima"_s;
        QTest::newRow("3 weeks ago") << -21 * day << u"3 weeks ago"_s << u"3 settimane fa"_s;
        // 2629800 seconds is 30.4375 days, one twelfth of a 365.25-day year. From that length on
        // the unit is months.
        QTest::newRow("an average month is last month")
            << -2629800 * s << u"last month"_s << u"mese scorso"_s;
        QTest::newRow("3 months ago") << -3 * 2629800 * s << u"3 months ago"_s << u"3 mesi fa"_s;
        // One second short of 365.25 days is still counted in months: 11.9999996 rounds to 12.
        QTest::newRow("just under a year")
            << -31557599 * s << u"12 months ago"_s << u"12 mesi fa"_s;
        // now is 2025-12-31 14:05 local; 365.25 days earlier is 2024-12-31 08:05.
        QTest::newRow("a year is the date")
            << -31557600 * s << u"31 Dec 2024"_s << u"31 dic 2024"_s;
        // 13 * 30.4375 is 395 days, 16 hours and 30 minutes. Going back 395 days reaches 1
        // December 2024 at 14:05 local time, and the remaining hours lead to 30 November at 21:35.
        QTest::newRow("13 months ago") << -13 * 2629800 * s << u"30 Nov 2024"_s << u"30 nov 2024"_s;
        // The limit of a year holds for the future too: 365 days lead to 31 December 2026, and 35
        // more to 4 February 2027.
        QTest::newRow("400 days ahead") << 400 * day << u"4 Feb 2027"_s << u"4 feb 2027"_s;
    }
    void relative()
    {
        QFETCH(qint64, offset);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        // A fixed now keeps the expected texts independent of the day the test runs.
        const QDateTime now = QDateTime::fromString(u"2025-12-31T13:05:00Z"_s, Qt::ISODate);
        // The milliseconds must survive in the text. Without them, now minus 59.6 seconds would be
        // written as 13:04:00 instead of 13:04:00.400, exactly a minute ago, and the row would
        // read "1 minute ago".
        const QString text = now.addMSecs(offset).toString(Qt::ISODateWithMs);
        QCOMPARE(formatRelative(text, Language::English, now), english);
        QCOMPARE(formatRelative(text, Language::Italian, now), italian);
    }

    void relativeOfNothing()
    {
        // No now is passed here: the dash does not depend on the clock.
        QCOMPARE(formatRelative(QString(), Language::English), kDash.toString());
        QCOMPARE(formatRelative(u"soon"_s, Language::Italian), kDash.toString());
    }

    void size_data()
    {
        QTest::addColumn<qint64>("bytes");
        addLanguageColumns();
        QTest::newRow("zero") << 0LL << u"0 B"_s << u"0 B"_s;
        // Grouping starts with KiB: 1023 B has no separator, while 1,024 KiB below has one.
        QTest::newRow("bytes are not grouped") << 1023LL << u"1023 B"_s << u"1023 B"_s;
        QTest::newRow("one KiB") << 1024LL << u"1 KiB"_s << u"1 KiB"_s;
        QTest::newRow("one and a half KiB") << 1536LL << u"1.5 KiB"_s << u"1,5 KiB"_s;
        // 1152 / 1024 is exactly 1.125, which a double holds without error, so this is a true tie.
        // Rounding to even would give 1.12.
        QTest::newRow("halves round up") << 1152LL << u"1.13 KiB"_s << u"1,13 KiB"_s;
        // The unit is chosen before rounding: 1048575 / 1024 is about 1023.999, which rounds to
        // 1,024 but stays in KiB.
        QTest::newRow("just under a MiB") << 1048575LL << u"1,024 KiB"_s << u"1.024 KiB"_s;
        QTest::newRow("one MiB") << 1048576LL << u"1 MiB"_s << u"1 MiB"_s;
        // 1234567 / 1048576 is about 1.177, rounded to two decimals.
        QTest::newRow("two decimals") << 1234567LL << u"1.18 MiB"_s << u"1,18 MiB"_s;
        QTest::newRow("upload limit") << 134217728LL << u"128 MiB"_s << u"128 MiB"_s;
        QTest::newRow("no unit above MiB") << 5368709120LL << u"5,120 MiB"_s << u"5.120 MiB"_s;
    }
    void size()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(formatSize(bytes, Language::English), english);
        QCOMPARE(formatSize(bytes, Language::Italian), italian);
    }

    // `expected` < 0 means nothing.
    void userNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("Italian grouping") << u"1.234,5"_s << 1234.5;
        QTest::newRow("decimal comma") << u"12,50"_s << 12.5;
        QTest::newRow("space grouping") << u"1 000"_s << 1000.0;
        QTest::newRow("no-break space grouping") << u"1\u00A0234,56"_s << 1234.56;
        QTest::newRow("narrow no-break space") << u"1\u202F000"_s << 1000.0;
        QTest::newRow("decimal dot") << u"1.5"_s << 1.5;
        // A dot followed by exactly three digits separates thousands, so "1.500" is 1500 although
        // "1.5" is 1.5.
        QTest::newRow("dot before three digits groups") << u"1.500"_s << 1500.0;
        QTest::newRow("dot before four digits is decimal") << u"1.2345"_s << 1.2345;
        QTest::newRow("two thousands dots") << u"1.234.567"_s << 1234567.0;
        // The first dot has three digits after it and groups; the last has four and is read as the
        // decimal point.
        QTest::newRow("thousands dot, then decimal dot") << u"1.234.5678"_s << 1234.5678;
        QTest::newRow("spaces around") << u"  50 \t"_s << 50.0;
        QTest::newRow("zero") << u"0"_s << 0.0;
        QTest::newRow("small fraction") << u"0,001"_s << 0.001;
        // The comma is the decimal sign, so a dot after it makes the text unreadable; it is
        // refused, not guessed at.
        QTest::newRow("English grouping") << u"12,345.67"_s << -1.0;
        QTest::newRow("no integer part") << u",5"_s << -1.0;
        QTest::newRow("trailing dot") << u"50."_s << -1.0;
        QTest::newRow("negative") << u"-3"_s << -1.0;
        QTest::newRow("plus sign") << u"+3"_s << -1.0;
        QTest::newRow("exponent") << u"1e3"_s << -1.0;
        QTest::newRow("two commas") << u"1,2,3"_s << -1.0;
        QTest::newRow("empty") << u""_s << -1.0;
        QTest::newRow("only spaces") << u"   "_s << -1.0;
        QTest::newRow("letters") << u"12 EUR"_s << -1.0;
        // These are Arabic-Indic digits: digits in Unicode, but only 0 to 9 are accepted.
        QTest::newRow("non-ASCII digits") << u"\u0661\u0662"_s << -1.0;
    }
    void userNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const std::optional<double> parsed = parseUserNumber(text);
        // A negative number is free to stand for nothing because the parser refuses signs. Zero
        // belongs to the other branch: "0" must give a value.
        if (expected < 0) {
            QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0))));
        } else {
            QVERIFY(parsed);
            // QCOMPARE allows doubles a tiny relative difference, so the last binary digits don't
            // matter.
            QCOMPARE(*parsed, expected);
        }
    }

    // `expected` < 0 means nothing.
    void toUnits_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("euros") << 12.34 << u"eur"_s << 1234LL;
        // 1.1 * 100 is slightly above 110 in binary floating point; the difference must not count
        // as a fraction of a cent.
        QTest::newRow("binary error absorbed") << 1.1 << u"eur"_s << 110LL;
        // 19.99 * 100 comes out just below 1999, so cutting off the fraction would lose a cent.
        QTest::newRow("binary error below") << 19.99 << u"eur"_s << 1999LL;
        // A tenth of a cent is refused rather than rounded to zero.
        QTest::newRow("fraction of a cent") << 0.001 << u"eur"_s << -1LL;
        QTest::newRow("zero") << 0.0 << u"eur"_s << 0LL;
        QTest::newRow("negative") << -1.0 << u"eur"_s << -1LL;
        QTest::newRow("half credits") << 2.5 << u"credits"_s << 5LL;
        QTest::newRow("one half credit") << 0.5 << u"credits"_s << 1LL;
        QTest::newRow("quarter credit") << 0.25 << u"credits"_s << -1LL;
        // 1.25 * 2 is 2.5 units, and a unit can't be split.
        QTest::newRow("2.5 half-credits") << 1.25 << u"credits"_s << -1LL;
        QTest::newRow("unknown kind is credits") << 1.5 << u"gold"_s << 3LL;
        // The result would not fit a qint64, and converting such a double to an integer is
        // undefined in C++, so the range has to be checked first.
        QTest::newRow("too large") << 1e300 << u"eur"_s << -1LL;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"eur"_s << -1LL;
        QTest::newRow("not a number") << std::nan("") << u"credits"_s << -1LL;
    }
    void toUnits()
    {
        QFETCH(double, amount);
        QFETCH(QString, kind);
        QFETCH(qint64, expected);
        const std::optional<qint64> units = amountToUnits(amount, walletKindFromCode(kind));
        // Comparing whole optionals also tells a missing result from 0, which is a valid number of
        // units.
        QCOMPARE(units, expected < 0 ? std::nullopt : std::optional(expected));
    }

    void fromUnits()
    {
        QCOMPARE(unitsToAmount(1234, WalletKind::Eur), 12.34);
        QCOMPARE(unitsToAmount(-500, WalletKind::Eur), -5.0);
        QCOMPARE(unitsToAmount(5, WalletKind::Credits), 2.5);
        QCOMPARE(unitsToAmount(-3, WalletKind::Credits), -1.5);
        // Units turned into an amount and back must not change. For 1999 cents the way leads
        // through 19.99, the inexact product seen in `toUnits_data`.
        for (const qint64 units : {0LL, 1LL, 1999LL, 123456789LL}) {
            for (const WalletKind kind : {WalletKind::Eur, WalletKind::Credits})
                QCOMPARE(amountToUnits(unitsToAmount(units, kind), kind), units);
        }
    }

    void tier_data()
    {
        QTest::addColumn<QString>("name");
        addLanguageColumns();
        // Only this exact name is translated; other names are shown as they are in both languages.
        QTest::newRow("base tier")
            << u"Listino base"_s << u"Base price list"_s << u"Listino base"_s;
        QTest::newRow("other tier") << u"Rivenditori"_s << u"Rivenditori"_s << u"Rivenditori"_s;
        QTest::newRow("exact name only")
            << u"listino base"_s << u"listino base"_s << u"listino base"_s;
    }
    void tier()
    {
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        QCOMPARE(tierLabel(name, Language::English), english);
        QCOMPARE(tierLabel(name, Language::Italian), italian);
    }

    void languageCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s << u"en"_s;
        QTest::newRow("it") << u"it"_s << u"it"_s;
        // Only the exact code "en" gives English. Other codes, upper case and region tags fall
        // back to Italian.
        QTest::newRow("other language") << u"de"_s << u"it"_s;
        QTest::newRow("upper case") << u"EN"_s << u"it"_s;
        QTest::newRow("region tag") << u"en-GB"_s << u"it"_s;
        QTest::newRow("empty") << u""_s << u"it"_s;
    }
    void languageCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        // The code goes to a Language and back, so both directions are checked at once.
        QCOMPARE(languageCode(languageFromCode(code)), language);
    }
};

// Creates a QCoreApplication only, so no display is needed. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(FormattingTest)
#include "tst_i18nformatting.moc"
