/*
 * Starts a separate writer process, kills it while it is saving numbered drafts, then opens the
 * same folder through LocalState and checks the draft found there. The last number read from the
 * writer's output is the lower bound for the draft on disk. The draft carries its own number and
 * digest, so it can be checked without asking the writer.
 */
#include "core/storage/localstate.h"
#include "memoryvault.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class DurabilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A process killed in the middle of writing drafts leaves a store that opens and holds a
    // complete draft at least as new as the last write it finished.
    void killedWriterLeavesACompleteDraft()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess writer;
        writer.start(qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orv-test-draftwriter"_s,
                     {dir.path()});
        QVERIFY(writer.waitForStarted());

        qint64 lastReported = 0;
        const QDeadlineTimer deadline(30'000);
        while (lastReported < 500 && !deadline.hasExpired()) {
            // A line already buffered has to be used first, because waitForReadyRead waits for new
            // data and would not return for it.
            if (!writer.canReadLine() && !writer.waitForReadyRead(int(deadline.remainingTime())))
                break;
            while (writer.canReadLine())
                lastReported = writer.readLine().trimmed().toLongLong();
        }
        QVERIFY2(lastReported >= 500, "the writer did not get going");
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        // Qt reports CrashExit for a process ended by a signal, so a writer that had finished by
        // itself fails here.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        orv::LocalState state(dir.path(), std::make_unique<MemoryVault>(), u"it"_s);
        const std::optional<QJsonObject> draft = state.drafts().get(orv::DraftFlow::Tuning, u"7"_s);
        QVERIFY(draft);
        const qint64 seq = draft->value("seq"_L1).toInteger();
        // A write may finish before its number is read: with 512 reported, 513 passes and 511
        // fails.
        QVERIFY2(seq >= lastReported, qPrintable(u"%1 < %2"_s.arg(seq).arg(lastReported)));
        const QString payload = draft->value("payload"_L1).toString();
        QVERIFY(payload.endsWith(QString::number(seq)));
        QCOMPARE(
            draft->value("digest"_L1).toString(),
            QString::fromLatin1(
                QCryptographicHash::hash(payload.toUtf8(), QCryptographicHash::Sha256).toHex()));
    }
};

QTEST_GUILESS_MAIN(DurabilityTest)
#include "tst_durability.moc"
