/*
 * Runs fixed byte streams through the hasher piece by piece and compares the final hex text with
 * known SHA-256 digests. Qt Test calls the slot once for each row of its data twin, and each run
 * builds a new hasher, so no state passes between rows.
 */
#include "core/transfer/streamhasher.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;

// The digest must not depend on how the stream was cut into pieces, including pieces that
// straddle the 64-byte blocks of SHA-256 and empty ones.
class StreamHasherTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void digestOfPiecedStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<QByteArray>("digest");
        const QByteArray million(1'000'000, 'a');
        const QByteArray millionDigest =
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
        QTest::newRow("empty") << QByteArray() << 1
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca4"
                                             "95991b7852b855");
        QTest::newRow("abc") << QByteArray("abc") << 3
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb4"
                                           "10ff61f20015ad");
        // Piece size is all that differs between these rows. Size 63 ends on a single byte (15,873
        // x 63 = 999,999), 64 fits exactly 15,625 times, and 65 leaves 40 bytes for the last
        // piece.
        for (const int size : {1, 63, 64, 65, 4096, 1'000'000})
            QTest::addRow("million a, pieces of %d", size) << million << size << millionDigest;
    }
    void digestOfPiecedStream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, pieceSize);
        QFETCH(QByteArray, digest);
        orv::StreamHasher hasher;
        // For the empty stream the loop below never runs, so this is the only add before
        // finishHex.
        hasher.add(QByteArray());
        for (qsizetype at = 0; at < stream.size(); at += pieceSize)
            hasher.add(stream.constData() + at, qMin<qsizetype>(pieceSize, stream.size() - at));
        QCOMPARE(hasher.finishHex(), digest);
    }
};

QTEST_GUILESS_MAIN(StreamHasherTest)
#include "tst_streamhasher.moc"
