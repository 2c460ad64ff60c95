/*
 * Checks how a second start of the program finds the first one and hands its working directory and
 * arguments over to it. The encoding of that message is tested by itself; the other tests claim
 * the identifier with a guard in this process while started programs play the other copy. Both
 * sides meet through files in one runtime folder shared by the whole class, so each guard must be
 * gone before the next test claims the same identifier. The three claims cover a free identifier,
 * files left by a killed copy, and a lock whose holder doesn't answer.
 */
#include "host/appidentity.h"
#include "host/handoverpayload.h"
#include "host/mainwindow.h"
#include "host/singleinstance.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace orv;

// The running test is the first copy; real starts of the program are the later ones. Both use a
// private runtime folder, so this never meets a copy the developer has open.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    const QString m_identifier = QString::fromUtf8(identity::kIdentifier);

    // Returns at once, without waiting for the start, so callers do the waiting. The process
    // belongs to the test object and the pointer stays valid until the end of the run.
    QProcess *startProgram(const QStringList &arguments, const QString &workingDirectory)
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(workingDirectory);
        process->start(qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orvanta-global"_s, arguments);
        return process;
    }

    // The socket file of the first copy; a test can watch for it to learn that a started program
    // has come far enough to listen.
    QString channelPath() const
    {
        return QDir(m_runtime.path()).filePath(m_identifier + u"-siw"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The guards in this process must look in the same folder as the started programs, so this
        // has to be set before the first claim.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void payload_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QStringList>("texts");
        // The length is given because the text contains NUL bytes: without it the array would end
        // after "/home/w". The last letter takes two bytes in UTF-8, which makes 26.
        QTest::newRow("NUL separated")
            << kHandOverNulSeparated << QByteArray("/home/w\0/opt/og\0--x\0caff\xc3\xa8", 26)
            << QStringList{u"/home/w"_s, u"/opt/og"_s, u"--x"_s, u"caffè"_s};
        QTest::newRow("bar separated") << kHandOverBarSeparated << QByteArray("/w|a|b")
                                       << QStringList{u"/w"_s, u"a"_s, u"b"_s};
        // Two NULs in a row enclose an empty argument. Dropping it would move "z" from the third
        // place to the second.
        QTest::newRow("empty argument kept") << kHandOverNulSeparated << QByteArray("/w\0\0z", 5)
                                             << QStringList{u"/w"_s, QString(), u"z"_s};
    }
    void payload()
    {
        QFETCH(quint32, code);
        QFETCH(QByteArray, block);
        QFETCH(QStringList, texts);
        QCOMPARE(decodeHandOver(code, block), std::optional(texts));
        // The encoder takes no code and writes the NUL form, so only those rows can be compared in
        // both directions.
        if (code == kHandOverNulSeparated)
            QCOMPARE(encodeHandOver(texts.first(), texts.mid(1)), block);
        // A code that is neither of the two forms is refused, even with a block that was readable
        // a moment ago.
        QCOMPARE(decodeHandOver(7, block), std::nullopt);
    }

    void laterStartBringsTheWindowForward()
    {
        SingleInstanceGuard guard(m_identifier);
        // Claimed before the second program starts; otherwise that program could become the first
        // copy itself.
        QCOMPARE(guard.claim(QDir::currentPath(), {}), SingleInstanceGuard::Claim::First);
        MainWindow window;
        connect(&guard, &SingleInstanceGuard::handedOver, &window, &MainWindow::bringToFront);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        QSignalSpy handOvers(&guard, &SingleInstanceGuard::handedOver);

        QProcess *second = startProgram({u"--open"_s, u"two words"_s}, m_home.path());
        QVERIFY(second->waitForStarted());
        // This wait keeps the event loop turning, so the guard here can take the message while the
        // other program runs. A blocking waitForFinished() would hold it up.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20'000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QCOMPARE(handOvers.size(), 1);
        const QStringList texts = handOvers.first().first().toStringList();
        QCOMPARE(texts.value(0), m_home.path());
        // The list starts with the working directory, and the arguments given above follow from
        // index 2. "two words" must arrive as one entry, not split at the space.
        QCOMPARE(texts.mid(2), (QStringList{u"--open"_s, u"two words"_s}));
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        // The window system grants activation in its own time, so this is tried repeatedly rather
        // than checked once.
        QTRY_VERIFY(window.isActiveWindow());
    }

    // A copy killed outright leaves its lock and socket files behind; the next start must still
    // become the first copy and answer later starts.
    void crashedCopyDoesNotBlockTheNextStart()
    {
        QProcess *crashed = startProgram({}, m_home.path());
        QVERIFY(crashed->waitForStarted());
        // Killed any earlier, the program might not have made its socket yet, and there would be
        // nothing left behind to test.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(channelPath()), 20'000);
        ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished());
        QVERIFY(QFileInfo::exists(channelPath()));

        SingleInstanceGuard guard(m_identifier);
        QCOMPARE(guard.claim(QDir::currentPath(), {}), SingleInstanceGuard::Claim::First);
        QSignalSpy handOvers(&guard, &SingleInstanceGuard::handedOver);
        QProcess *later = startProgram({}, m_home.path());
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 20'000);
        QCOMPARE(later->exitCode(), 0);
        // The hand-over arriving here shows that the guard listens on a working socket and not
        // just that it got the lock.
        QCOMPARE(handOvers.size(), 1);
    }

    void unansweringCopyLetsThisOneStart()
    {
        // Holding the lock with nobody listening looks like a running copy that is stuck. The
        // claim must then give up on handing over and let this copy run beside it.
        QLockFile held(QDir(m_runtime.path()).filePath(m_identifier + u"-sim.lock"_s));
        QVERIFY(held.tryLock(0));
        SingleInstanceGuard guard(m_identifier);
        QCOMPARE(guard.claim(QDir::currentPath(), {}), SingleInstanceGuard::Claim::Alongside);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
