/*
 * Checks how a typed search picks rows out of a list of options. searchFold() brings text into the
 * form in which it is compared; ListMatcher is built from the options, and match() returns the
 * indexes of the matching rows together with a count. Folding is tested by itself, then matching
 * over a short list, then over 1500 generated options, where the returned rows are capped and the
 * count is not. A matcher without options closes the set.
 */
#include "core/text/listmatch.h"
#include "core/text/searchfold.h"

#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

// The expected rows in matches_data() are indexes into this list, so new options belong at the end
// and may still change rows such as "letter k". Each option holds value, label and hint; without a
// label the value is what gets searched.
QList<ListOption> ecuOptions()
{
    return {
        {u"Bosch EDC17C46"_s, {}, {}},
        {u"Bosch EDC16C34"_s, {}, {}},
        {u"Citroën"_s, {}, u"28"_s},
        {u"SIEMENS SID803A"_s, {}, {}},
        {u"v-42"_s, u"Kia Cee'd"_s, u"OFF · KEY PROGRAMMING"_s},
        {u"Škoda"_s, {}, {}},
    };
}

} // namespace

class ListMatchTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchFolding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ASCII") << u"Bosch EDC17"_s << u"bosch edc17"_s;
        QTest::newRow("precomposed") << u"CITRO\u00cbN"_s << u"citroen"_s;
        // Here the accent is a character of its own after the e. Both spellings of ë must fold to
        // the same plain e.
        QTest::newRow("combining mark") << u"Citroe\u0308n"_s << u"citroen"_s;
        QTest::newRow("Cyrillic kept") << u"GAZ (ГАЗ)"_s << u"gaz (газ)"_s;
        // The ligature is not split into f and i: only accents are taken off, while compatibility
        // forms stay.
        QTest::newRow("compatibility form kept") << u"\ufb01at"_s << u"\ufb01at"_s;
        // Unicode does not decompose Ł into L and a mark, so it is merely lowered to ł.
        QTest::newRow("no decomposition") << u"Łada"_s << u"łada"_s;
    }
    void searchFolding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(searchFold(text), folded);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qsizetype>>("rows");
        using Rows = QList<qsizetype>;
        QTest::newRow("two words") << u"edc 17"_s << Rows{0};
        QTest::newRow("words in any order") << u"17 edc"_s << Rows{0};
        // Row 0 contains 17 and row 1 contains 34, but neither contains both.
        QTest::newRow("every word must match") << u"edc 17 34"_s << Rows{};
        QTest::newRow("one word, several rows") << u"edc"_s << Rows{0, 1};
        QTest::newRow("without accents") << u"citroen"_s << Rows{2};
        QTest::newRow("accents in the search") << u"ŠKODA"_s << Rows{5};
        QTest::newRow("capitals match lower case") << u"sid803a"_s << Rows{3};
        QTest::newRow("hint is searched") << u"28"_s << Rows{2};
        QTest::newRow("label and hint") << u"programming kia"_s << Rows{4};
        // Option 4 has the label Kia Cee'd, so its value v-42 is not searched.
        QTest::newRow("value hidden by a label") << u"v-42"_s << Rows{};
        // The d ends the label and "off" begins the hint. The other options with a d have no
        // "off".
        QTest::newRow("separator between label and hint") << u"d off"_s << Rows{4};
        QTest::newRow("letter k") << u"k"_s << Rows{4, 5};
        QTest::newRow("blanks around words") << u"  \tbosch   c46 "_s << Rows{0};
        QTest::newRow("empty search") << QString() << Rows{0, 1, 2, 3, 4, 5};
        QTest::newRow("only blanks") << u"   "_s << Rows{0, 1, 2, 3, 4, 5};
        QTest::newRow("no match") << u"delphi"_s << Rows{};
    }
    void matches()
    {
        QFETCH(QString, search);
        QFETCH(QList<qsizetype>, rows);
        const ListMatches found = ListMatcher(ecuOptions()).match(search);
        QCOMPARE(found.rows, rows);
        // Six options stay far below the cap, so here the count equals the number of rows.
        QCOMPARE(found.count, rows.size());
    }

    // Options "ECU 1" to "ECU 1500": the rows stop at 600, the count goes on.
    void rowsAreCappedButCountIsNot_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("shown");
        QTest::addColumn<qsizetype>("lastRow");
        QTest::newRow("empty search")
            << QString() << qsizetype(1500) << qsizetype(600) << qsizetype(599);
        QTest::newRow("every option")
            << u"ecu"_s << qsizetype(1500) << qsizetype(600) << qsizetype(599);
        // 271 numbers up to 999 contain a 1, and so do all 501 from 1000 to 1500, which makes 772.
        // The 600th match is the 329th of the latter, ECU 1328, at index 1327.
        QTest::newRow("numbers with a 1")
            << u"1"_s << qsizetype(772) << qsizetype(600) << qsizetype(1327);
        // 20 numbers up to 999 contain 14, and 114 above: 1014, 1114, 1214, 1314, 1140 to 1149 and
        // 1400 to 1499. The last, ECU 1499, has index 1498.
        QTest::newRow("under the cap")
            << u"14 ecu"_s << qsizetype(134) << qsizetype(134) << qsizetype(1498);
    }
    void rowsAreCappedButCountIsNot()
    {
        QFETCH(QString, search);
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, shown);
        QFETCH(qsizetype, lastRow);
        QStringList names;
        for (int i = 1; i <= 1500; ++i)
            names.append(u"ECU %1"_s.arg(i));
        const ListMatcher matcher(plainOptions(names));
        QCOMPARE(matcher.size(), qsizetype(1500));

        const ListMatches found = matcher.match(search);
        QCOMPARE(found.count, count);
        QCOMPARE(found.rows.size(), shown);
        // last() needs a non-empty list, so each search in this table must match something.
        QCOMPARE(found.rows.last(), lastRow);
        // The rows keep the order of the options, so the cap cuts off the end of the list.
        QVERIFY(std::is_sorted(found.rows.begin(), found.rows.end()));
    }

    void emptyMatcher()
    {
        const ListMatches found = ListMatcher().match(u"x"_s);
        QCOMPARE(found.count, qsizetype(0));
        QVERIFY(found.rows.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ListMatchTest)
#include "tst_listmatch.moc"
