// What the user's own machine can do to the client's saved work, one row per fault: the disk fills
// up, the store turns read-only, the process is killed while it writes. Each row states what the
// user sees and what must not be lost.
#include "core/storage/localstate.h"
#include "host/appidentity.h"
#include "host/clientservices.h"
#include "host/hostcontext.h"
#include "tests/core/memoryvault.h"
#include "tests/support/storefaults.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace orv;

namespace {

enum class Fault { DiskFull, ReadOnly, Killed };

const QString kUser = u"7"_s;

// A draft the writer helper would make for round `seq`: a payload that ends with the round and
// the digest that tells a torn value.
QJsonObject draftOf(qint64 seq)
{
    const QString payload = QString(u"abcdefghij"_s).repeated(200) + QString::number(seq);
    return {{u"seq"_s, seq},
            {u"payload"_s, payload},
            {u"digest"_s,
             QString::fromLatin1(
                 QCryptographicHash::hash(payload.toUtf8(), QCryptographicHash::Sha256).toHex())}};
}

// The lines the writer completed, the last one being the last round it finished.
qint64 lastRound(const QByteArray &output)
{
    const qsizetype end = output.lastIndexOf('\n');
    if (end < 0)
        return 0;
    const qsizetype start = output.lastIndexOf('\n', end - 1) + 1;
    return output.mid(start, end - start).toLongLong();
}

} // namespace

class FaultMatrixStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        applyIdentity();
        QCOMPARE(buildHostContext(), std::nullopt);
    }

    void storageFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        // The error toasts the user sees, by catalogue key: one for the whole run at most.
        QTest::addColumn<QStringList>("toasts");

        // Kept: the work of this run in memory, and in the file once it takes writes again.
        QTest::newRow("disk full while saving")
            << Fault::DiskFull << QStringList{u"common.saveFailed"_s};
        QTest::newRow("read-only store while saving")
            << Fault::ReadOnly << QStringList{u"common.saveFailed"_s};
        // Kept: after each of 100 kills at random points, the draft and the feed's cursor of the
        // last round finished or of the one being written, whole; the store opens every time.
        QTest::newRow("killed 100 times while writing") << Fault::Killed << QStringList();
    }
    void storageFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, toasts);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (fault == Fault::Killed)
            killWriterRepeatedly(dir.path());
        if (QTest::currentTestFailed())
            return;

        LocalState state(dir.path(), std::make_unique<MemoryVault>(), u"en"_s);
        ClientServices services(state);
        FeedbackProvider &feedback = services.context().feedback;
        QVERIFY(feedback.toasts().isEmpty());
        const std::optional<QJsonObject> found = state.drafts().get(DraftFlow::Tuning, kUser);
        if (fault == Fault::Killed) {
            // The program starts on the file as the last kill left it, without a word.
            QVERIFY(found);
            QVERIFY(QDir(dir.path()).entryList({u"*.corrupt-*"_s}).isEmpty());
            QVERIFY(feedback.toasts().isEmpty());
            return;
        }

        const orvtest::StoreFault storeFault =
            fault == Fault::DiskFull ? orvtest::StoreFault::Full : orvtest::StoreFault::ReadOnly;
        state.drafts().set(DraftFlow::Tuning, kUser, draftOf(1));
        QSqlDatabase db = orvtest::storeConnection();
        QVERIFY(db.isOpen());
        QVERIFY(orvtest::refuseWrites(db, storeFault));

        // The user keeps working: every change is saved at once, and every save fails.
        for (qint64 seq = 2; seq <= 5; ++seq) {
            state.drafts().set(DraftFlow::Tuning, kUser, draftOf(seq));
            EventState events;
            events.cursor = seq;
            state.eventState().set(kUser, events);
        }
        QStringList shown;
        for (const Toast &toast : feedback.toasts()) {
            QCOMPARE(toast.tone, Toast::Tone::Error);
            shown << toast.title;
        }
        QStringList expected;
        for (const QString &key : toasts)
            expected << services.context().i18n.t(key);
        QCOMPARE(shown, expected);
        // The work is all there for this run...
        QCOMPARE(state.drafts().get(DraftFlow::Tuning, kUser), draftOf(5));
        QCOMPARE(state.eventState().get(kUser).cursor, 5);
        // ...and reaches the file with the first save after the fault is gone, still with one toast.
        QVERIFY(orvtest::allowWrites(db, storeFault));
        state.drafts().set(DraftFlow::Heavy, kUser, QJsonObject{{u"step"_s, 1}});
        QCOMPARE(feedback.toasts().size(), expected.size());
        SqliteStore file(QDir(dir.path()).filePath(LocalState::kFileName.toString()));
        QCOMPARE(DraftStore(file, state.prefs()).get(DraftFlow::Tuning, kUser), draftOf(5));
        QCOMPARE(EventStateStore(file, state.prefs()).get(kUser).cursor, 5);
    }

private:
    // Starts the writer helper on `dir` 100 times and kills it each time after a random number
    // of rounds, at whatever point of a write it has reached; checks the store after each kill.
    void killWriterRepeatedly(const QString &dir)
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const QString program =
            qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orv-test-draftwriter"_s;
        // The round the store holds after the previous kill; nothing before the first start.
        qint64 previous = 0;
        for (int kill = 0; kill < 100; ++kill) {
            const QString where = u"kill %1 of seed %2"_s.arg(kill).arg(seed);
            // Rounds of each start are numbered apart, so a round of an earlier start is never
            // taken for one of this start.
            const qint64 first = qint64(kill) * 1'000'000 + 1;
            QProcess writer;
            writer.start(program, {dir, QString::number(first)});
            QVERIFY2(writer.waitForStarted(), qPrintable(where));
            // No round at all kills it while it starts and opens the store.
            const int rounds = int(random.bounded(0, 40));
            QByteArray output;
            while (output.count('\n') < rounds) {
                QVERIFY2(writer.waitForReadyRead(10'000), qPrintable(where));
                output += writer.readAllStandardOutput();
            }
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY2(writer.waitForFinished(), qPrintable(where));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            output += writer.readAllStandardOutput();
            // The last round the writer finished, or what the store held before it started; and
            // the round it may have been writing when it died.
            const bool wrote = output.contains('\n');
            const qint64 last = wrote ? lastRound(output) : previous;
            const qint64 next = wrote ? last + 1 : first;

            LocalState state(dir, std::make_unique<MemoryVault>(), u"it"_s);
            QVERIFY2(QDir(dir).entryList({u"*.corrupt-*"_s}).isEmpty(), qPrintable(where));
            const std::optional<QJsonObject> draft = state.drafts().get(DraftFlow::Tuning, kUser);
            QVERIFY2(draft || (kill == 0 && !wrote), qPrintable(where));
            const qint64 seq = draft ? draft->value("seq"_L1).toInteger() : 0;
            QVERIFY2(seq == last || seq == next,
                     qPrintable(where + u": draft %1 after round %2"_s.arg(seq).arg(last)));
            QVERIFY2(!draft || *draft == draftOf(seq), qPrintable(where + u": a damaged draft"_s));
            // The cursor is written after the draft of its round: it is the draft's round or the
            // one before it (the previous start's last round when the draft is this start's
            // first).
            const EventState events = state.eventState().get(kUser);
            QVERIFY2(events.cursor == seq || events.cursor == (seq == first ? previous : seq - 1),
                     qPrintable(where + u": cursor %1, draft %2"_s.arg(events.cursor).arg(seq)));
            QCOMPARE(events.seen.value(u"J-1:Chat"_s), events.cursor);
            previous = seq;
        }
    }
};

QTEST_MAIN(FaultMatrixStorageTest)
#include "tst_faultmatrix_storage.moc"
