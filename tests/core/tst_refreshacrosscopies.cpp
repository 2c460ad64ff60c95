#include "core/api/refreshlock.h"
#include "core/storage/keychainvault.h"
#include "core/storage/localstate.h"
#include "core/storage/randomid.h"
#include "tests/devserver/serverclient.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace orv;

// Two running copies whose access token was rejected refresh at the same moment. The server
// ends the whole session when a refresh token is presented twice, so both copies ending up with
// the same valid token shows the refresh token was spent once. The copies share the test's lock
// folder (ORV_LOCK_DIR is inherited), so the test can hold their lock.
class RefreshAcrossCopiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING")
            && !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("no session bus with a credential store (run through make test)");
        }
    }

    void refreshTokenSpentOnce()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        ServerClient control(server);
        const QJsonObject tokens = control.signIn(seeded::kCredits, seeded::kCreditsPassword);
        QVERIFY(!tokens.isEmpty());

        QTemporaryDir profile;
        const QString service = u"com.orvanta.global.test-"_s + randomId();
        {
            LocalState state(profile.path(), std::make_unique<KeychainVault>(service, u"tokens"_s),
                             u"it"_s);
            QCoro::waitFor(state.tokens().load());
            PreferencesPatch patch;
            patch.server = server.url(QString()).toString(QUrl::StripTrailingSlash);
            state.prefs().set(patch);
            state.tokens().start(tokens, true);
            QCoro::waitFor(state.tokens().waitUntilWritten());
        }

        // Slow refreshes: the copy that waits for the lock waits for a request in flight.
        QCOMPARE(
            control
                .post(u"/_dev/faults"_s,
                      {{u"path"_s, u"/api/auth/refresh"_s}, {u"delayMs"_s, 400}, {u"count"_s, 2}})
                .status,
            201);
        // The lock is ours until both copies have begun their refresh, so their attempts are
        // certain to overlap: each starts before it is released, neither can end before.
        QVERIFY(QDir().mkpath(QFileInfo(RefreshLock::defaultFilePath()).absolutePath()));
        auto held = std::make_unique<QLockFile>(RefreshLock::defaultFilePath());
        held->setStaleLockTime(0);
        QVERIFY(held->tryLock(0));

        const QString program = qEnvironmentVariable("ORV_TEST_BIN_DIR") + u"/orv-test-refresher"_s;
        QProcess first;
        QProcess second;
        const QString rejected = tokens.value("accessToken"_L1).toString();
        first.start(program, {profile.path(), service, rejected});
        second.start(program, {profile.path(), service, rejected});
        const auto started = [](QProcess &copy) {
            return copy.canReadLine() && copy.peek(64).startsWith("started\n");
        };
        QTRY_VERIFY_WITH_TIMEOUT(started(first) && started(second), 30'000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(first.readLine(), "started\n");
        QCOMPARE(second.readLine(), "started\n");
        QVERIFY(!first.canReadLine());
        QVERIFY(!second.canReadLine());
        held.reset();

        QVERIFY(first.waitForFinished(30'000));
        QVERIFY(second.waitForFinished(30'000));
        const QByteArray a = first.readAllStandardOutput().trimmed();
        const QByteArray b = second.readAllStandardOutput().trimmed();
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(a, b);
        QVERIFY(a != tokens.value("accessToken"_L1).toString().toLatin1());

        // The shared token works, which it would not had the refresh token been reused.
        QCOMPARE(control.get(u"/api/me"_s, QString::fromLatin1(a)).status, 200);
    }
};

QTEST_GUILESS_MAIN(RefreshAcrossCopiesTest)
#include "tst_refreshacrosscopies.moc"
