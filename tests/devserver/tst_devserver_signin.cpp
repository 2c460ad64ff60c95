/*
 * Starts a real server process and drives its sign-in API over HTTP, checking status and error
 * code for logins, lockouts, token refresh, session listing and the movable clock. One server and
 * one client serve the whole class, and init() resets the server before every run, so no test sees
 * accounts locked or time moved by another. Tests that need time to pass push the server's clock
 * forward instead of waiting; the clock goes forward only, and the reset brings it back. The last
 * test is the exception: it starts a second server with a one-second token lifetime and waits in
 * real time.
 */
#include "serverclient.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace seeded;

namespace {

// The lock and the access token both last 900,000 ms, but they are separate rules on the server,
// so each has its own constant.
constexpr qint64 kLockMs = 15 * 60 * 1000;
constexpr qint64 kAccessMs = 900 * 1000;
// 30 days is 2,592,000,000 ms, more than a 32-bit int holds; the LL on the first factor makes the
// whole product 64-bit.
constexpr qint64 kSessionMs = 30LL * 24 * 60 * 60 * 1000;

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row with init() before each row.
class SignInTest : public QObject {
    Q_OBJECT

private:
    // Declared before the client, so it is destroyed after it: the client is built on this server
    // and must not outlive it.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_client;

private Q_SLOTS:
    // Runs once, before everything else. If the server does not start, its own error text is
    // printed and Qt Test runs none of the tests, so m_client is not used while null.
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_client = std::make_unique<ServerClient>(m_server);
    }

    // Runs before each test and each data row. The reset must answer 204, otherwise the row is not
    // run on state left by the one before.
    void init() { QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204); }

    // One row per outcome of a login. The code column is empty where the login succeeds, because a
    // success carries no error code.
    void signIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("credits customer") << kCredits << kCreditsPassword << 200 << QString();
        QTest::newRow("e-mail in capitals, blanks")
            << u"  CREDITS@orvanta.test "_s << kCreditsPassword << 200 << QString();
        QTest::newRow("administrator") << kAdmin << kAdminPassword << 200 << QString();
        QTest::newRow("wrong password") << kCredits << u"credits-pass-123"_s << 401 << u"login"_s;
        QTest::newRow("unknown e-mail")
            << u"nobody@orvanta.test"_s << kCreditsPassword << 401 << u"login"_s;
        // The right password reveals that the account is suspended (403). The next row gives a
        // wrong one and gets the same 401 as an unknown e-mail, so the account's state shows only
        // to someone who knows its password.
        QTest::newRow("suspended")
            << u"suspended@orvanta.test"_s << u"suspended-pass-1"_s << 403 << u"suspended"_s;
        QTest::newRow("suspended, wrong password")
            << u"suspended@orvanta.test"_s << u"wrong-password-1"_s << 401 << u"login"_s;
        QTest::newRow("unverified") << u"unverified@orvanta.test"_s << u"unverified-pass-1"_s << 403
                                    << u"email_unverified"_s;
        // An account without a password answers like a wrong password, whatever is typed, and does
        // not tell that the invitation exists.
        QTest::newRow("invited, no password yet")
            << u"invited@orvanta.test"_s << u"any-password-12"_s << 401 << u"login"_s;
    }
    void signIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, code);

        const HttpResult login =
            m_client->post(u"/api/auth/login"_s, {{u"email"_s, email}, {u"password"_s, password}});
        QCOMPARE(login.status, status);
        QCOMPARE(login.code(), code);
        // Refusals must also carry a text for people; the rest of the test needs tokens, so it is
        // for successful rows.
        if (status != 200) {
            QVERIFY(!login.object().value("message"_L1).toString().isEmpty());
            return;
        }
        const QJsonObject tokens = login.object();
        QVERIFY(!accessOf(tokens).isEmpty());
        QVERIFY(!refreshOf(tokens).isEmpty());
        const QDateTime expiresAt =
            QDateTime::fromString(tokens.value("expiresAt"_L1).toString(), Qt::ISODateWithMs);
        // The access token lives 900 seconds; asking for more than 800 leaves room for a slow run
        // and still notices a much shorter lifetime.
        QVERIFY(expiresAt > QDateTime::currentDateTimeUtc().addSecs(800));

        const HttpResult me = m_client->get(u"/api/me"_s, accessOf(tokens));
        QCOMPARE(me.status, 200);
        QCOMPARE(me.object().value("email"_L1).toString(), email.trimmed().toLower());
    }

    // Checks the fields a client reads for an account whose wallet is in euros and overdrawn.
    void meRecordOfTheEuroCustomer()
    {
        const HttpResult me =
            m_client->get(u"/api/me"_s, accessOf(m_client->signIn(kEuro, kEuroPassword)));
        QCOMPARE(me.status, 200);
        const QJsonObject record = me.object();
        QCOMPARE(record.value("walletKind"_L1).toString(), u"eur"_s);
        QVERIFY(record.value("balanceUnits"_L1).toInteger() < 0);
        // The default is true, so a record without the field fails here instead of passing as "not
        // an admin".
        QCOMPARE(record.value("admin"_L1).toBool(true), false);
        // Counts the billing fields: adding or dropping one on the server has to be followed here.
        QCOMPARE(record.value("billing"_L1).toObject().size(), 14);
    }

    // The fifth wrong password in a row locks the account. The loop makes failures 1 to 4, still
    // answered as plain wrong logins, and the fifth request is itself already answered as locked.
    void repeatedFailuresLockTheAddress()
    {
        const QJsonObject wrong{{u"email"_s, kCredits}, {u"password"_s, u"not-the-password"_s}};
        for (int i = 1; i < 5; ++i)
            QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"login"_s);
        QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"locked"_s);

        // Locked means locked: the right password does not get through either.
        const HttpResult right = m_client->post(
            u"/api/auth/login"_s, {{u"email"_s, kCredits}, {u"password"_s, kCreditsPassword}});
        QCOMPARE(right.status, 429);
        QCOMPARE(right.code(), u"locked"_s);
        // The lock belongs to the e-mail address, not to the client: another account signs in from
        // the same client meanwhile.
        QVERIFY(!m_client->signIn(kEuro, kEuroPassword).isEmpty());

        // A reset lifts the lock without waiting for it, which is what lets the other tests start
        // clean.
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        QVERIFY(!m_client->signIn(kCredits, kCreditsPassword).isEmpty());
    }

    // Pins the exact edge of the lock: at 899,000 ms the right password is still refused, at
    // 900,000 ms it works.
    void lockRunsOutWithTheClock_data()
    {
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The server's clock also runs on in real time, so the login has to follow the locking
        // failure within the one second left.
        QTest::newRow("a second short of 15 minutes") << kLockMs - 1000 << 429 << u"locked"_s;
        QTest::newRow("15 minutes") << kLockMs << 200 << QString();
        QTest::newRow("a day") << 24 * 60 * 60 * 1000LL << 200 << QString();
    }
    void lockRunsOutWithTheClock()
    {
        QFETCH(qint64, advanceMs);
        QFETCH(int, status);
        QFETCH(QString, code);
        const QJsonObject wrong{{u"email"_s, kCredits}, {u"password"_s, u"not-the-password"_s}};
        // The answers of the five locking failures are checked in another test; here the sixth
        // request proves that the lock is in place before the clock moves.
        for (int i = 0; i < 5; ++i)
            m_client->post(u"/api/auth/login"_s, wrong);
        QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"locked"_s);

        QVERIFY(m_client->advanceClock(advanceMs));
        const HttpResult right = m_client->post(
            u"/api/auth/login"_s, {{u"email"_s, kCredits}, {u"password"_s, kCreditsPassword}});
        QCOMPARE(right.status, status);
        QCOMPARE(right.code(), code);
    }

    // When the lock runs out the old count must go with it. Were the five old failures kept, the
    // first wrong password afterwards would lock the account again.
    void lockedWrongPasswordCountsAfresh()
    {
        const QJsonObject wrong{{u"email"_s, kCredits}, {u"password"_s, u"not-the-password"_s}};
        for (int i = 0; i < 5; ++i)
            m_client->post(u"/api/auth/login"_s, wrong);
        QVERIFY(m_client->advanceClock(kLockMs));
        // Out of the lock, wrong passwords are counted from one again, not locked at once.
        for (int i = 1; i < 5; ++i)
            QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"login"_s);
        QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"locked"_s);
    }

    // Four failures, a success, four more failures: eight in all, yet no lock. Without the reset
    // on success the first failure of the second group would be the fifth and answer as locked.
    void successResetsTheFailureCount()
    {
        const QJsonObject wrong{{u"email"_s, kCredits}, {u"password"_s, u"not-the-password"_s}};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"login"_s);
        QVERIFY(!m_client->signIn(kCredits, kCreditsPassword).isEmpty());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_client->post(u"/api/auth/login"_s, wrong).code(), u"login"_s);
    }

    // A refresh replaces both tokens, and each refresh token can be spent once. Presenting a spent
    // one ends the whole session, including the tokens handed out in exchange for it.
    void refreshRotatesAndRefusesReuse()
    {
        const QJsonObject first = m_client->signIn(kCredits, kCreditsPassword);
        const HttpResult refreshed =
            m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(first)}});
        QCOMPARE(refreshed.status, 200);
        const QJsonObject second = refreshed.object();
        QVERIFY(accessOf(second) != accessOf(first));
        QVERIFY(refreshOf(second) != refreshOf(first));
        QVERIFY(second.contains("expiresAt"_L1));

        // The replaced access token stops working at once; the new one works.
        QCOMPARE(m_client->get(u"/api/me"_s, accessOf(first)).status, 401);
        QCOMPARE(m_client->get(u"/api/me"_s, accessOf(second)).status, 200);

        // Spending the first refresh token again: refused, and the session is ended for both
        // holders of it.
        const HttpResult reused =
            m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(first)}});
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.code(), u"session"_s);
        // The second pair was valid until a moment ago; it stops working because the session
        // behind it is gone, and so does its refresh token below.
        QCOMPARE(m_client->get(u"/api/me"_s, accessOf(second)).status, 401);
        QCOMPARE(m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(second)}}).status,
                 401);
    }

    // A missing token and an unknown one must be told apart by nothing: same status, same code.
    void tokenChecks_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << u"not-a-token"_s;
    }
    void tokenChecks()
    {
        QFETCH(QString, token);
        // The file path carries an arbitrary id: the token is checked first, so the answer is 401
        // and says nothing about whether such a file exists.
        for (const QString &path : {u"/api/me"_s, u"/api/auth/sessions"_s, u"/api/files/x"_s}) {
            const HttpResult result = m_client->get(path, token);
            QCOMPARE(result.status, 401);
            QCOMPARE(result.code(), u"session"_s);
        }
        QCOMPARE(m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, token}}).status, 401);
    }

    // Two sessions of one account and one of another: the list shows an account its own sessions,
    // and an id from elsewhere cannot be used to end one.
    void sessionsAreListedAndRevoked()
    {
        const QString first = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        const QString second = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        const QString other = accessOf(m_client->signIn(kEuro, kEuroPassword));

        const QJsonArray sessions = m_client->get(u"/api/auth/sessions"_s, second).array();
        QCOMPARE(sessions.size(), 2);
        for (const QJsonValue &session : sessions) {
            for (const auto field : {"id"_L1, "createdAt"_L1, "expiresAt"_L1})
                QVERIFY(!session.toObject().value(field).toString().isEmpty());
        }
        // Relies on the list giving the older session first: revoking this id must end the first
        // sign-in, while the second, which sends the request, goes on.
        const QString firstId = sessions.at(0).toObject().value("id"_L1).toString();
        const QString otherId = m_client->get(u"/api/auth/sessions"_s, other)
                                    .array()
                                    .at(0)
                                    .toObject()
                                    .value("id"_L1)
                                    .toString();

        // Another account's session is not found, and stays alive.
        HttpCall revokeOther{
            .method = "DELETE", .path = u"/api/auth/sessions/"_s + otherId, .token = second};
        QCOMPARE(m_client->send(revokeOther).code(), u"not_found"_s);
        QCOMPARE(m_client->get(u"/api/me"_s, other).status, 200);

        HttpCall revoke{
            .method = "DELETE", .path = u"/api/auth/sessions/"_s + firstId, .token = second};
        QCOMPARE(m_client->send(revoke).status, 204);
        QCOMPARE(m_client->get(u"/api/me"_s, first).status, 401);
        QCOMPARE(m_client->get(u"/api/auth/sessions"_s, second).array().size(), 1);

        // Logout ends the session of the token it is sent with, so no id is needed.
        QCOMPARE(m_client->post(u"/api/auth/logout"_s, {}, second).status, 204);
        QCOMPARE(m_client->get(u"/api/me"_s, second).status, 401);
    }

    // The access token lives 15 minutes, the session behind the refresh token 30 days; both
    // are read on the server's clock.
    void tokenLifetimesFollowTheClock_data()
    {
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<int>("meStatus");
        QTest::addColumn<int>("refreshStatus");
        // At 899,000 ms both tokens work. From 900,000 ms the access token is refused but the
        // refresh token still buys a new one, until 30 days have passed and that is refused too.
        QTest::newRow("access token a second short") << kAccessMs - 1000 << 200 << 200;
        QTest::newRow("access token run out") << kAccessMs << 401 << 200;
        QTest::newRow("session a second short") << kSessionMs - 1000 << 401 << 200;
        QTest::newRow("session run out") << kSessionMs << 401 << 401;
    }
    void tokenLifetimesFollowTheClock()
    {
        QFETCH(qint64, advanceMs);
        QFETCH(int, meStatus);
        QFETCH(int, refreshStatus);
        const QJsonObject tokens = m_client->signIn(kCredits, kCreditsPassword);
        // A second session that is never refreshed, to show at the end that run-out sessions are
        // dropped for the whole account and not just for the one presented.
        const QString other = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QVERIFY(m_client->advanceClock(advanceMs));

        const HttpResult me = m_client->get(u"/api/me"_s, accessOf(tokens));
        QCOMPARE(me.status, meStatus);
        if (meStatus == 401)
            QCOMPARE(me.code(), u"session"_s);
        const HttpResult refreshed =
            m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(tokens)}});
        QCOMPARE(refreshed.status, refreshStatus);
        if (refreshStatus == 200) {
            // The new access token counts from the server's time, not from the real one.
            const QDateTime expiresAt = QDateTime::fromString(
                refreshed.object().value("expiresAt"_L1).toString(), Qt::ISODateWithMs);
            // With the clock 30 days less a second ahead, an expiry counted from real time would
            // be 15 minutes from now and fail this check.
            QVERIFY(expiresAt > QDateTime::currentDateTimeUtc().addMSecs(advanceMs));
            QCOMPARE(m_client->get(u"/api/me"_s, accessOf(refreshed.object())).status, 200);
            return;
        }
        QCOMPARE(refreshed.code(), u"session"_s);
        // The run-out session is gone for good: a fresh sign-in lists only itself.
        const QString fresh = accessOf(m_client->signIn(kCredits, kCreditsPassword));
        QCOMPARE(m_client->get(u"/api/auth/sessions"_s, fresh).array().size(), 1);
        QCOMPARE(m_client->get(u"/api/me"_s, other).status, 401);
    }

    // Each refresh starts the session's 30 days again.
    void refreshKeepsTheSessionAlive()
    {
        // Holds the newest pair: each round must present the refresh token from the round before,
        // since a spent one would end the session.
        QJsonObject tokens = m_client->signIn(kCredits, kCreditsPassword);
        for (int i = 0; i < 3; ++i) {
            // Each step stops a minute short of 30 days. By the second round almost 60 days have
            // gone by since sign-in, so the session would be over had the first refresh not
            // started its time again.
            QVERIFY(m_client->advanceClock(kSessionMs - 60'000));
            const HttpResult refreshed =
                m_client->post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(tokens)}});
            QCOMPARE(refreshed.status, 200);
            tokens = refreshed.object();
        }
        QCOMPARE(m_client->get(u"/api/me"_s, accessOf(tokens)).status, 200);
    }

    // Valid moves are whole numbers from zero up, within a limit; everything else is refused with
    // 400.
    void clockIsMovedForwardOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("a minute") << R"({"advanceMs":60000})"_ba << 200;
        QTest::newRow("nothing") << R"({"advanceMs":0})"_ba << 200;
        QTest::newRow("backwards") << R"({"advanceMs":-1})"_ba << 400;
        QTest::newRow("a fraction") << R"({"advanceMs":1.5})"_ba << 400;
        QTest::newRow("a text") << R"({"advanceMs":"60000"})"_ba << 400;
        QTest::newRow("missing") << R"({})"_ba << 400;
        QTest::newRow("not an object") << R"([60000])"_ba << 400;
        QTest::newRow("beyond a century") << R"({"advanceMs":1e16})"_ba << 400;
    }
    void clockIsMovedForwardOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Sends the raw bytes of the row, because several of the bodies are malformed on purpose
        // and cannot be expressed as a number of milliseconds.
        const HttpResult moved =
            m_client->send({.method = "POST", .path = u"/_dev/clock"_s, .body = body});
        QCOMPARE(moved.status, status);
        // A refused move must leave the clock where it was, so the offset expected after a 400 is
        // zero.
        const qint64 offset =
            status == 200
                ? qint64(QJsonDocument::fromJson(body).object().value("advanceMs"_L1).toDouble())
                : 0;
        if (status == 400)
            QCOMPARE(moved.code(), u"invalid_field"_s);

        const QJsonObject clock = m_client->get(u"/_dev/clock"_s).object();
        QCOMPARE(clock.value("offsetMs"_L1).toInteger(), offset);
        const QDateTime now =
            QDateTime::fromString(clock.value("now"_L1).toString(), Qt::ISODateWithMs);
        QVERIFY(clock.value("now"_L1).toString().endsWith(u'Z'));
        // The minute of tolerance covers the time between the server's answer and this comparison.
        QVERIFY(qAbs(now.msecsTo(QDateTime::currentDateTimeUtc().addMSecs(offset))) < 60'000);

        // Moves add up, and a reset brings the real time back.
        QVERIFY(m_client->advanceClock(1000));
        // After the row of one minute this is 61,000; after a refused row it is 1,000.
        QCOMPARE(m_client->get(u"/_dev/clock"_s).object().value("offsetMs"_L1).toInteger(),
                 offset + 1000);
        QCOMPARE(m_client->post(u"/_dev/reset"_s, {}).status, 204);
        QCOMPARE(m_client->get(u"/_dev/clock"_s).object().value("offsetMs"_L1).toInteger(), 0);
    }

    // Checks expiry in real time, without the movable clock, on a server of its own whose access
    // tokens last one second.
    void accessTokensExpire()
    {
        ServerProcess shortLived;
        QVERIFY2(shortLived.start({u"--token-lifetime"_s, u"1"_s}), qPrintable(shortLived.error()));
        ServerClient client(shortLived);

        const QJsonObject tokens = client.signIn(kCredits, kCreditsPassword);
        const QDateTime expiresAt =
            QDateTime::fromString(tokens.value("expiresAt"_L1).toString(), Qt::ISODateWithMs);
        // The present is read after the sign-in, so a token given one second can expire no later
        // than this.
        QVERIFY(expiresAt <= QDateTime::currentDateTimeUtc().addSecs(1));
        // Sends the request again and again until it answers 401, for at most five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(client.get(u"/api/me"_s, accessOf(tokens)).status, 401, 5000);
        QCOMPARE(client.get(u"/api/me"_s, accessOf(tokens)).code(), u"session"_s);

        // The refresh token outlives the access token.
        const HttpResult refreshed =
            client.post(u"/api/auth/refresh"_s, {{u"token"_s, refreshOf(tokens)}});
        QCOMPARE(refreshed.status, 200);
        // The new access token also lasts just one second, so it has to be used right away.
        QCOMPARE(client.get(u"/api/me"_s, accessOf(refreshed.object())).status, 200);
    }
};

// Runs the tests with an event loop but no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SignInTest)
#include "tst_devserver_signin.moc"
