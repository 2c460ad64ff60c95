#include "devserver/pricesearch.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

using namespace orvdev;

Q_DECLARE_METATYPE(QList<CoverPiece>)

namespace {

struct Expected {
    bool possible = false;
    qint64 units = 0;
    qsizetype count = 0;
};

// Every subset of the pieces, the slow way: the reference the search must agree with.
Expected bruteForce(const QList<CoverPiece> &pieces, quint64 wanted)
{
    Expected best;
    const quint32 subsets = quint32(1) << pieces.size();
    for (quint32 subset = 0; subset < subsets; ++subset) {
        quint64 covered = 0;
        qint64 units = 0;
        qsizetype count = 0;
        bool overlaps = false;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!(subset & (quint32(1) << i)))
                continue;
            overlaps = overlaps || (covered & pieces[i].covers);
            covered |= pieces[i].covers;
            units += pieces[i].units;
            ++count;
        }
        if (overlaps || covered != wanted)
            continue;
        if (!best.possible || units < best.units || (units == best.units && count < best.count))
            best = {true, units, count};
    }
    return best;
}

// The cover really bills every wanted operation once, nothing else, at the total it claims.
void checkCover(const QList<CoverPiece> &pieces, quint64 wanted, const Cover &cover)
{
    quint64 covered = 0;
    qint64 units = 0;
    for (const qsizetype index : cover.pieces) {
        QVERIFY(index >= 0 && index < pieces.size());
        QCOMPARE(covered & pieces[index].covers, quint64(0));
        covered |= pieces[index].covers;
        units += pieces[index].units;
    }
    QCOMPARE(covered, wanted);
    QCOMPARE(units, cover.units);
}

} // namespace

class PriceSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void smallCases_data()
    {
        QTest::addColumn<QList<CoverPiece>>("pieces");
        QTest::addColumn<quint64>("wanted");
        QTest::addColumn<qint64>("units"); // -1: no cover
        QTest::addColumn<QList<qsizetype>>("chosen");

        const QList<CoverPiece> singles{{0b0001, 60}, {0b0010, 40}, {0b0100, 30}, {0b1000, 16}};
        // The biggest saving (0+1+2 for 110 instead of 130) leaves operation 3 alone: 126; two
        // smaller packs (0+3 and 1+2) make 124.
        QList<CoverPiece> overlapping = singles;
        overlapping << CoverPiece{0b0111, 110} << CoverPiece{0b0110, 60} << CoverPiece{0b1001, 64};
        QTest::newRow("greedy saving is not cheapest")
            << overlapping << quint64(0b1111) << qint64(124) << QList<qsizetype>{6, 5};
        QTest::newRow("the pack of three")
            << overlapping << quint64(0b0111) << qint64(110) << QList<qsizetype>{4};
        // A pack bringing in an operation nobody wants is no way to bill the rest.
        QTest::newRow("no pack beyond the wanted set")
            << (QList<CoverPiece>(singles) << CoverPiece{0b0111, 10}) << quint64(0b0011)
            << qint64(100) << QList<qsizetype>{0, 1};
        QTest::newRow("same price: fewer lines")
            << (QList<CoverPiece>(singles) << CoverPiece{0b0011, 100}) << quint64(0b0011)
            << qint64(100) << QList<qsizetype>{4};
        QTest::newRow("an operation nothing covers")
            << QList<CoverPiece>{{0b01, 5}} << quint64(0b11) << qint64(-1) << QList<qsizetype>{};
    }
    void smallCases()
    {
        QFETCH(QList<CoverPiece>, pieces);
        QFETCH(quint64, wanted);
        QFETCH(qint64, units);
        QFETCH(QList<qsizetype>, chosen);
        const std::optional<Cover> cover = cheapestCover(pieces, wanted);
        QCOMPARE(cover.has_value(), units >= 0);
        if (!cover)
            return;
        QCOMPARE(cover->units, units);
        QCOMPARE(cover->pieces, chosen);
    }

    // Random price lists against the brute force: same total, same number of lines, and a cover
    // that is really exact.
    void agreesWithBruteForce()
    {
        QRandomGenerator random(20260101);
        for (int round = 0; round < 400; ++round) {
            const int operations = random.bounded(1, 9);
            const quint64 all = (quint64(1) << operations) - 1;
            QList<CoverPiece> pieces;
            // Singles are not always sold: some sets have no cover at all.
            for (int i = 0; i < operations; ++i) {
                if (random.bounded(10) > 0)
                    pieces.append({quint64(1) << i, random.bounded(1, 100)});
            }
            // Up to 12 pieces keeps the brute force (every subset) quick.
            while (pieces.size() < 12 && random.bounded(6) > 0)
                pieces.append({random.bounded(quint64(1), all + 1), random.bounded(1, 250)});
            const quint64 wanted = random.bounded(quint64(1), all + 1);
            const Expected expected = bruteForce(pieces, wanted);
            const std::optional<Cover> cover = cheapestCover(pieces, wanted);
            QCOMPARE(cover.has_value(), expected.possible);
            if (!cover)
                continue;
            QCOMPARE(cover->units, expected.units);
            QCOMPARE(cover->pieces.size(), expected.count);
            checkCover(pieces, wanted, *cover);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(PriceSearchTest)
#include "tst_devserver_pricesearch.moc"
