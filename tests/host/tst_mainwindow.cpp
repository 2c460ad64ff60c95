/*
 * Checks the main window and the program around it in two ways. The window, font and resource
 * tests work inside the test process, on the identity and host context that the first step sets
 * up. The command-line, platform and damaged-store tests start the real program through one
 * helper, which hands back how it ended and what it wrote to standard error. Each of those runs
 * gets a fresh home folder, so what one leaves on disk can't change the next.
 */
#include "host/hostcontext.h"
#include "host/mainwindow.h"
#include "resources/resourcepaths.h"
#include "shell/ui/theme.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Qt::StringLiterals;
using namespace orv;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // The starting values describe a failed run, so an Outcome that was not filled in can't pass
    // for a clean exit.
    struct Outcome {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray standardError;
    };

    // Runs the program to its end (it must end by itself) with a private home and runtime folder.
    static Outcome runProgram(const QString &home, const QString &platform, bool exitAfterPaint,
                              const QStringList &arguments = {})
    {
        // Declared before the process, so it is destroyed after it: the folder is still there for
        // as long as the program may use it.
        QTemporaryDir runtime;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
        // Nobody closes the window of a started program, so a run that gets that far needs this to
        // end before the time limit.
        if (exitAfterPaint)
            env.insert(u"ORVANTA_EXIT_AFTER_FIRST_PAINT"_s, u"1"_s);
        process.setProcessEnvironment(env);
        process.start(qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orvanta-global"_s, arguments);
        // After 30 seconds the program is killed, and the second wait collects its end. The status
        // is then CrashExit, so the callers' comparison with NormalExit fails instead of the test
        // hanging.
        if (!process.waitForFinished(30'000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.exitStatus(), process.readAllStandardError()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyIdentity();
        // An empty optional means there was no error. If this fails, Qt Test runs none of the
        // tests below.
        QCOMPARE(buildHostContext(), std::nullopt);
    }

    void embeddedTypefaceIsTheApplicationFont()
    {
        // QFontInfo names the font really in use, not the one asked for, so a typeface that failed
        // to load shows up here as the fallback family.
        QCOMPARE(QFontInfo(QApplication::font()).family(), u"Inter"_s);
    }

    // What the program reads from its resources is really in them.
    void embeddedFilesArePresent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("vehicle file") << QString::fromUtf8(resources::kVehicleFile);
        QTest::newRow("immobilizer brands") << QString::fromUtf8(resources::kImmoBrandFile);
        QTest::newRow("English") << QString::fromUtf8(resources::kCatalogueFolder) + u"/en.json"_s;
        QTest::newRow("Italian") << QString::fromUtf8(resources::kCatalogueFolder) + u"/it.json"_s;
        QTest::newRow("labels") << QString::fromUtf8(resources::kCatalogueFolder)
                                       + u"/labels.json"_s;
    }
    void embeddedFilesArePresent()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Text that doesn't parse gives a null document, for which isObject() is false, so this
        // one check catches both broken JSON and a top-level array.
        QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());
    }

    void windowSettings()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), u"main"_s);
        QCOMPARE(window.windowTitle(), u"Orvanta Global"_s);
        QCOMPARE(window.size(), QSize(1360, 880));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asks for less than the window allows: the request for 100 by 100 must stop at the
        // minimum of 380 by 600.
        window.resize(100, 100);
        QCOMPARE(window.size(), QSize(380, 600));
    }

    void backgroundIsPaintedDark()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage frame = window.grab().toImage();
        // Kept for a person to look at.
        QDir().mkpath(u"screenshots"_s);
        frame.save(u"screenshots/main-window.png"_s);
        QCOMPARE(frame.pixel(3, 3), theme::kBackground);
        // The far corner is taken from the image's own size, which can differ from the window's on
        // a scaled display. At 1360 by 880 it is pixel 1357, 877.
        QCOMPARE(frame.pixel(frame.width() - 3, frame.height() - 3), theme::kBackground);
    }

    void windowSystemFailureIsFatal()
    {
        QTemporaryDir home;
        const Outcome outcome = runProgram(home.path(), u"no-such-platform"_s, false);
        // NormalExit with code 101 shows that the program reported the failure and left by itself;
        // an abort inside Qt would count as CrashExit.
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.exitCode, 101);
        QVERIFY(outcome.standardError.startsWith("error while running Orvanta Global: "));
        // One line break in all, and that one at the end, means the message is a single line with
        // nothing before or after it.
        QCOMPARE(outcome.standardError.count('\n'), 1);
        QVERIFY(outcome.standardError.endsWith('\n'));
    }

    // A server address the client would refuse is said on the command line and ends the
    // program, instead of quietly using the built-in server.
    void serverArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain HTTP to another machine")
            << QStringList{u"--server"_s, u"http://example.com"_s} << false;
        QTest::newRow("not HTTP") << QStringList{u"--server"_s, u"ftp://example.com"_s} << false;
        QTest::newRow("no address") << QStringList{u"--server"_s} << false;
        QTest::newRow("plain HTTP to this machine")
            << QStringList{u"--server"_s, u"http://127.0.0.1:9"_s} << true;
    }
    void serverArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QTemporaryDir home;
        // Refused rows ask for the exit after painting too: if such an address were accepted by
        // mistake, the run would end quickly with code 0 and fail the comparison with 2.
        const Outcome outcome = runProgram(home.path(), u"offscreen"_s, true, arguments);
        QCOMPARE(outcome.status, QProcess::NormalExit);
        if (accepted) {
            QCOMPARE(outcome.exitCode, 0);
            QCOMPARE(outcome.standardError, QByteArray());
            return;
        }
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.standardError.startsWith("orvanta-global: --server "));
        QVERIFY(outcome.standardError.contains("https://"));
        QCOMPARE(outcome.standardError.count('\n'), 1);
        QVERIFY(outcome.standardError.endsWith('\n'));
        // Nothing was started: no store was created for the user.
        QVERIFY(!QDir(home.path() + u"/.local/share/Orvanta"_s).exists());
    }

    void startsOnAGarbledStore()
    {
        QTemporaryDir home;
        const QString folder = home.path() + u"/.local/share/Orvanta/Orvanta Global"_s;
        QVERIFY(QDir().mkpath(folder));
        QFile store(folder + u"/state.sqlite"_s);
        QVERIFY(store.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header text, so 4096 equal bytes can't be opened as a
        // database.
        store.write(QByteArray(4096, '\x5a'));
        store.close();

        const Outcome outcome = runProgram(home.path(), u"offscreen"_s, true);
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.exitCode, 0);
        // Exactly one file set aside under the new name: the damaged store was moved out of the
        // way, and only once.
        QCOMPARE(QDir(folder).entryList({u"state.sqlite.corrupt-*"_s}).size(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
