/*
 * Checks how the API client renews tokens, maps failures, cancels and enforces its limits, by
 * making real requests and inspecting both the outcome and the record of what was sent. One server
 * process serves the whole class; a control client resets it before each test, creates tokens and
 * adds fault rules, which must be in place before the request they are meant for. Each test builds
 * its own client, whose network.sent and signedOut show the side effects. Tests of endless or very
 * slow answers point the client at a hostile server instead, and those that depend on time replace
 * the client's clocks.
 */
#include "core/api/refreshlock.h"
#include "core/time/manualclock.h"
#include "tests/support/clientfixture.h"
#include "tests/support/hostileserver.h"
#include "tests/support/settle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtTest/QTest>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::Client;
using orvtest::HostileServer;
using orvtest::settle;

namespace {

// What may be on its way to the client besides what it accepts: socket buffers on both sides
// and the network thread's read-ahead.
constexpr qint64 kInFlightBytes = 16 * 1024 * 1024;

// Sends the client's later requests to another server by changing the stored preference, so it has
// to run before the request is started.
void pointAt(Client &client, const QString &base)
{
    PreferencesPatch patch;
    patch.server = base;
    client.state.prefs().set(patch);
}

} // namespace

// The API client against a real local server, with its fault injection.
class ApiClientTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase() and shared by all tests; the control client is created only
    // after the start has succeeded.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // Registers a fault rule on the server, which answers 201 when it has taken it. A rule names a
    // path and may narrow it by method or limit it with a count.
    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }
    // Signs in through the control client, so the client under test starts with no requests on its
    // record. The result holds the accessToken, refreshToken and expiresAt that tests alter before
    // handing it over.
    QJsonObject freshTokens()
    {
        return m_control->signIn(seeded::kCredits, seeded::kCreditsPassword);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts from a reset server.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void signedInRequestSendsTheHeaders()
    {
        Client client(m_server);
        client.signIn(freshTokens());
        const auto me = settle(client.api.apiRequest(u"/me"_s));
        QVERIFY(!me.failed());
        // The account's own email shows that the server recognised the access token. The exact
        // record below also proves that no refresh was sent for a token that is still fresh.
        QCOMPARE((*me.value)->toObject().value("email"_L1).toString(), seeded::kCredits);
        QCOMPARE(client.network.sent, QStringList{u"GET /api/me"_s});
    }

    // Failure answers without a usable code are mapped by status.
    void failureMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The code doubles as the message when the server gives none, and the next row expects the
        // same for an empty one.
        QTest::newRow("code without message")
            << 409 << QJsonValue(QJsonObject{{u"code"_s, u"case_pending"_s}}) << u"case_pending"_s
            << u"case_pending"_s;
        QTest::newRow("code with an empty message")
            << 409 << QJsonValue(QJsonObject{{u"code"_s, u"case_pending"_s}, {u"message"_s, u""_s}})
            << u"case_pending"_s << u"case_pending"_s;
        // A body that is not an object cannot carry a code, so both code and message are derived
        // from the status.
        QTest::newRow("text body, 502")
            << 502 << QJsonValue(u"Bad gateway"_s) << u"network"_s << u"Errore del server (502)."_s;
        QTest::newRow("no code, 429") << 429 << QJsonValue(QJsonObject{}) << u"rate_limit"_s
                                      << u"Troppe richieste. Attendi qualche secondo e riprova."_s;
        QTest::newRow("no body, 413")
            << 413 << QJsonValue() << u"file_too_large"_s << u"Il file supera 128 MiB."_s;
    }
    void failureMapping()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QJsonObject rule{
            {u"method"_s, u"GET"_s}, {u"path"_s, u"/api/client/config"_s}, {u"status"_s, status}};
        // The row with a null body leaves the key out of the rule altogether instead of sending a
        // JSON null.
        if (!body.isNull())
            rule.insert(u"body"_s, body);
        addFault(rule);
        Client client(m_server);
        RequestOptions options;
        // Without auth the call needs no tokens, so the client can be used without signing in and
        // only the mapping is tested.
        options.auth = false;
        const auto outcome = settle(client.api.apiRequest(u"/client/config"_s, options));
        const auto error = outcome.errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->status(), status);
        QCOMPARE(client.signedOut, 0);
    }

    void emptyAnswersGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200 empty") << 200;
        QTest::newRow("204") << 204;
    }
    void emptyAnswersGiveNothing()
    {
        QFETCH(int, status);
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"status"_s, status}});
        Client client(m_server);
        RequestOptions options;
        options.auth = false;
        const auto outcome = settle(client.api.apiRequest(u"/client/config"_s, options));
        QVERIFY(!outcome.failed());
        // The value is nested: the outer level says that the call succeeded, the inner nullopt
        // that the answer had no content.
        QCOMPARE(*outcome.value, std::nullopt);
    }

    void textSuccessIsADecodeError()
    {
        addFault({{u"path"_s, u"/api/client/config"_s},
                  {u"status"_s, 200},
                  {u"body"_s, u"<html>portal</html>"_s}});
        Client client(m_server);
        RequestOptions options;
        options.auth = false;
        // A 200 is not enough for success: an HTML page in place of JSON must surface as a decode
        // error, not as a value.
        QVERIFY(settle(client.api.apiRequest(u"/client/config"_s, options)).errorAs<DecodeError>());
    }

    void noTokensSendsNothing()
    {
        Client client(m_server);
        const auto error = settle(client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(error);
        // The client produces this 401 itself, as the empty record below shows. Finding no tokens
        // also counts as a sign-out.
        QCOMPARE(error->code(), u"session"_s);
        QCOMPARE(error->status(), 401);
        QCOMPARE(client.signedOut, 1);
        QVERIFY(client.network.sent.isEmpty());
    }

    // The token is renewed when it expires within the next minute, by the client's clock.
    void expiryMargin_data()
    {
        QTest::addColumn<qint64>("expiresInMs");
        QTest::addColumn<int>("refreshes");
        // The margin is strict: with 59'999 ms left the token is renewed, with exactly 60'000 ms
        // it is still used.
        QTest::newRow("59 s") << qint64(59'000) << 1;
        QTest::newRow("59.999 s") << qint64(59'999) << 1;
        QTest::newRow("60 s") << qint64(60'000) << 0;
        QTest::newRow("61 s") << qint64(61'000) << 0;
        QTest::newRow("already expired") << qint64(-5'000) << 1;
    }
    void expiryMargin()
    {
        QFETCH(qint64, expiresInMs);
        QFETCH(int, refreshes);
        Client client(m_server);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The clock is frozen at the moment used to compute the expiry. Otherwise the time spent
        // signing in would eat into the 60 s row and push it under the margin.
        client.api.setClock([now] { return now; });
        QJsonObject tokens = freshTokens();
        const QString original = tokens.value("accessToken"_L1).toString();
        // Milliseconds must survive the conversion. Cut to whole seconds, an expiry 60 s after
        // 12:00:00.500 would read 12:01:00, only 59.5 s away, and cause a refresh.
        tokens.insert(u"expiresAt"_s, now.addMSecs(expiresInMs).toString(Qt::ISODateWithMs));
        client.signIn(tokens);
        QVERIFY(!settle(client.api.apiRequest(u"/me"_s)).failed());
        QCOMPARE(client.network.count(u"POST /api/auth/refresh"_s), refreshes);
        QCOMPARE(client.accessToken() != original, refreshes == 1);
    }

    // The refresh lock stays held by a stuck copy past the wait limit. Before refreshing
    // without it, the client reads the shared tokens again: when another copy refreshed
    // meanwhile, its tokens are used and the refresh token it spent is not presented again.
    void lockWaitTimeout_data()
    {
        QTest::addColumn<bool>("otherCopyRefreshed");
        QTest::newRow("another copy refreshed") << true;
        QTest::newRow("nobody refreshed") << false;
    }
    void lockWaitTimeout()
    {
        QFETCH(bool, otherCopyRefreshed);
        // The shared memory vault plays the keychain that two running copies have in common.
        const auto vault = std::make_shared<MemoryVault::Shared>();
        Client client(m_server, vault);
        QJsonObject expired = freshTokens();
        const QString original = expired.value("accessToken"_L1).toString();
        expired.insert(u"expiresAt"_s,
                       QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs));
        client.signIn(expired);
        // The tokens have to reach the shared storage first, because the client reads them again
        // from there after the wait.
        QCoro::waitFor(client.state.tokens().waitUntilWritten());

        // QLockFile does not create missing folders, so taking the lock would fail without this.
        QVERIFY(QDir().mkpath(QFileInfo(RefreshLock::defaultFilePath()).absolutePath()));
        QLockFile stuck(RefreshLock::defaultFilePath());
        stuck.setStaleLockTime(0);
        // The test itself plays the stuck copy: it takes the lock without waiting and holds it
        // until the function ends.
        QVERIFY(stuck.tryLock(0));
        ManualClock clock;
        // With a manual deadline clock the whole wait limit can pass in one step, without real
        // waiting.
        client.api.setDeadlineClock(clock);
        // Starts the call without waiting for its result, so the test can change the shared tokens
        // while the client is still polling.
        auto running = orvtest::detail::capture(client.api.getAccessToken());
        // Polling for the lock.
        QCOMPARE(clock.pendingTimers(), 1);

        QString othersToken;
        if (otherCopyRefreshed) {
            // A second state on the same folder and vault acts as the other copy. Its new tokens
            // come from a separate sign-in, so they leave no refresh on this client's record.
            LocalState other(client.dir.path(), std::make_unique<MemoryVault>(vault), u"it"_s);
            QCoro::waitFor(other.tokens().load());
            const QJsonObject renewed = freshTokens();
            othersToken = renewed.value("accessToken"_L1).toString();
            other.tokens().set(renewed);
            QCoro::waitFor(other.tokens().waitUntilWritten());
        }
        // Reaching the limit ends the polling although the lock is still held; the client must now
        // decide without it.
        clock.advance(RefreshLock::kWaitLimitMs);
        const auto outcome = QCoro::waitFor(std::move(running));
        QVERIFY(!outcome.failed());
        QVERIFY(*outcome.value);
        // The first dereference takes the result of the call, the second the optional token inside
        // it.
        const QString token = **outcome.value;
        if (otherCopyRefreshed) {
            QCOMPARE(token, othersToken);
            QCOMPARE(client.network.count(u"POST /api/auth/refresh"_s), 0);
        } else {
            // The stored tokens are still the expired ones, so the client refreshes once without
            // holding the lock.
            QVERIFY(token != original);
            QCOMPARE(client.network.count(u"POST /api/auth/refresh"_s), 1);
        }
        QCOMPARE(client.accessToken(), token);
        QCOMPARE(client.signedOut, 0);
        // Asking the server directly confirms that the token is accepted, not merely that it
        // differs from the old one.
        QCOMPARE(m_control->get(u"/api/me"_s, token).status, 200);
    }

    void concurrentCallsShareOneRefresh()
    {
        Client client(m_server);
        // The short lifetime puts the token inside the renewal margin, so both calls need a
        // refresh before they can be sent.
        client.signIn(freshTokens(), 10);
        auto first = client.api.apiRequest(u"/me"_s);
        // Both calls are started before either is settled. Run one after the other, the second
        // would simply find the renewed token and the sharing would go untested.
        auto second = client.api.apiRequest(u"/auth/sessions"_s);
        QVERIFY(!settle(std::move(first)).failed());
        QVERIFY(!settle(std::move(second)).failed());
        QCOMPARE(client.network.count(u"POST /api/auth/refresh"_s), 1);
        QCOMPARE(client.signedOut, 0);
    }

    void rejectedTokenIsRefreshedAndTheCallRepeated()
    {
        Client client(m_server);
        QJsonObject tokens = freshTokens();
        // Only the access token is spoilt. The expiry still looks good, so the client learns of
        // the problem from the server's 401, and the intact refresh token lets it recover.
        tokens.insert(u"accessToken"_s, u"no-longer-valid"_s);
        client.signIn(tokens);
        const auto me = settle(client.api.apiRequest(u"/me"_s));
        QVERIFY(!me.failed());
        QCOMPARE(client.network.sent,
                 (QStringList{u"GET /api/me"_s, u"POST /api/auth/refresh"_s, u"GET /api/me"_s}));
        QCOMPARE(client.signedOut, 0);
    }

    void secondRejectionSignsOutWithTheSecondAnswer()
    {
        // The count of 2 covers the first call and its repeat. The refresh between them has
        // another path and succeeds, so the second 401 arrives with a new token.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 401},
                  {u"count"_s, 2},
                  {u"body"_s, QJsonObject{{u"code"_s, u"session"_s}, {u"message"_s, u"again"_s}}}});
        Client client(m_server);
        client.signIn(freshTokens());
        const auto error = settle(client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(error);
        // This text exists only in the injected answer, so it proves that the server's error is
        // passed on and not replaced by one of the client's own.
        QCOMPARE(error->message(), u"again"_s);
        QCOMPARE(client.network.count(u"GET /api/me"_s), 2);
        QCOMPARE(client.signedOut, 1);
        QVERIFY(!client.state.tokens().get());
    }

    void refreshFailureBeforeARequestKeepsTheSession()
    {
        addFault({{u"path"_s, u"/api/auth/refresh"_s}, {u"status"_s, 500}});
        Client client(m_server);
        // The token is close to expiry, so the refresh comes before the request. A 500 there does
        // not show that the session has ended, so the tokens stay and the request itself is never
        // sent.
        client.signIn(freshTokens(), 30);
        const auto error = settle(client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        QCOMPARE(error->status(), 500);
        QCOMPARE(client.signedOut, 0);
        QVERIFY(client.state.tokens().get());
        QCOMPARE(client.network.count(u"GET /api/me"_s), 0);
    }

    void refreshFailureAfterARejectionSignsOut()
    {
        // Unlike in the previous test, the server has already rejected the access token when the
        // refresh fails. The session therefore ends, and the caller gets the 401 rather than the
        // refresh's 500.
        addFault({{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/me"_s}, {u"status"_s, 401}});
        addFault({{u"path"_s, u"/api/auth/refresh"_s}, {u"status"_s, 500}});
        Client client(m_server);
        client.signIn(freshTokens());
        const auto error = settle(client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"session"_s);
        QCOMPARE(error->status(), 401);
        QCOMPARE(client.signedOut, 1);
        QVERIFY(!client.state.tokens().get());
    }

    void refusedRefreshSignsOut()
    {
        Client client(m_server);
        QJsonObject tokens = freshTokens();
        // The server refuses this refresh token with a 401, which ends the session, whereas a 500
        // from the same path before a request leaves it alone.
        tokens.insert(u"refreshToken"_s, u"spent"_s);
        client.signIn(tokens, 5);
        const auto error = settle(client.api.getAccessToken()).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->status(), 401);
        QCOMPARE(client.signedOut, 1);
        QVERIFY(!client.state.tokens().get());
    }

    void anonymousCallsNeverRefreshOrSignOut()
    {
        Client client(m_server);
        // Signed in on purpose: a refused login must leave existing tokens alone, and that shows
        // only if there are some.
        client.signIn(freshTokens());
        RequestOptions options;
        options.auth = false;
        options.body =
            QJsonObject{{u"email"_s, seeded::kCredits}, {u"password"_s, u"wrong-password-1"_s}};
        const auto error =
            settle(client.api.apiRequest(u"/auth/login"_s, options)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"login"_s);
        QCOMPARE(client.network.sent, QStringList{u"POST /api/auth/login"_s});
        QCOMPARE(client.signedOut, 0);
        QVERIFY(client.state.tokens().get());
    }

    void suspendedSignsOut()
    {
        addFault(
            {{u"path"_s, u"/api/me"_s},
             {u"status"_s, 403},
             {u"body"_s, QJsonObject{{u"code"_s, u"suspended"_s}, {u"message"_s, u"Sospeso"_s}}}});
        Client client(m_server);
        client.signIn(freshTokens());
        const auto error = settle(client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(error);
        // The code from the server's answer reaches the caller unchanged, even though the client
        // also drops the tokens.
        QCOMPARE(error->code(), u"suspended"_s);
        QCOMPARE(client.signedOut, 1);
        QVERIFY(!client.state.tokens().get());
    }

    void cancellationIsNotANetworkError()
    {
        // The answer is held back for 5 s, far longer than the 50 ms before the abort, so the
        // request is still waiting when the signal fires.
        addFault({{u"path"_s, u"/api/me"_s}, {u"delayMs"_s, 5000}});
        Client client(m_server);
        client.signIn(freshTokens());
        // The options carry only a pointer to the signal, so it is declared first and outlives the
        // requests that use it.
        AbortSignal signal;
        RequestOptions options;
        options.signal = &signal;
        auto request = client.api.apiRequest(u"/me"_s, options);
        QTimer::singleShot(50, &signal, &AbortSignal::abort);
        const auto outcome = settle(std::move(request));
        QVERIFY(outcome.errorAs<CancelledError>());
        // A cancellation has its own error type, so callers can tell it from a failed connection.
        QVERIFY(!outcome.errorAs<ApiError>());

        // Already fired: nothing is sent.
        client.network.sent.clear();
        QVERIFY(settle(client.api.apiRequest(u"/me"_s, options)).errorAs<CancelledError>());
        QVERIFY(client.network.sent.isEmpty());
    }

    // Shutting down ends what waits for an answer as a cancellation — also a refresh, which
    // then keeps the tokens — and refuses anything asked afterwards without sending it.
    void shutDownCancelsWhatIsInFlight()
    {
        addFault({{u"path"_s, u"/api/me"_s}, {u"delayMs"_s, 5000}});
        addFault({{u"path"_s, u"/api/auth/refresh"_s}, {u"delayMs"_s, 5000}});
        Client client(m_server);
        client.signIn(freshTokens());
        auto plain = client.api.apiRequest(u"/me"_s);
        // Two clients cover the two kinds of waiting: the first waits for a plain answer, the
        // second for the refresh that its nearly expired token requires.
        Client refreshing(m_server);
        refreshing.signIn(freshTokens(), 30);
        auto refresh = refreshing.api.apiRequest(u"/me"_s);
        // Both requests must have left before the shutdown; otherwise the test would only show
        // that unsent calls are refused.
        QTRY_COMPARE(client.network.count(u"GET /api/me"_s), 1);
        QTRY_COMPARE(refreshing.network.count(u"POST /api/auth/refresh"_s), 1);

        client.api.shutDown();
        refreshing.api.shutDown();
        // Checked without running the event loop in between: shutDown() itself has to finish the
        // waiting calls, not merely ask for it.
        QVERIFY(plain.isReady());
        QVERIFY(refresh.isReady());
        QVERIFY(settle(std::move(plain)).errorAs<CancelledError>());
        QVERIFY(settle(std::move(refresh)).errorAs<CancelledError>());
        QCOMPARE(refreshing.signedOut, 0);
        QVERIFY(refreshing.state.tokens().get());

        client.network.sent.clear();
        QVERIFY(settle(client.api.apiRequest(u"/me"_s)).errorAs<CancelledError>());
        QVERIFY(client.network.sent.isEmpty());
    }

    void droppedConnectionIsANetworkError()
    {
        // The rule covers three requests, so a repeat made by the network layer would be dropped
        // as well.
        addFault({{u"path"_s, u"/api/client/config"_s}, {u"drop"_s, true}, {u"count"_s, 3}});
        Client client(m_server);
        RequestOptions options;
        options.auth = false;
        const auto error =
            settle(client.api.apiRequest(u"/client/config"_s, options)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        // Status 0 means that no HTTP answer was received.
        QCOMPARE(error->status(), 0);
    }

    // An answer past the size limit is cut as soon as it passes it, not read to its end.
    void oversizedAnswerIsCut_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("mostSent");
        // The length is unknown in advance, so the client may accept bytes up to the limit; what
        // was still in transit is added on top.
        QTest::newRow("endless chunked body")
            << HostileServer::chunkedHead() << ApiClient::kMaxAnswerBytes + kInFlightBytes;
        // Here the head alone announces one byte too many, so nothing beyond the data in transit
        // may be sent.
        QTest::newRow("announced above the limit")
            << HostileServer::sizedHead(ApiClient::kMaxAnswerBytes + 1) << kInFlightBytes;
        // Failure answers obey the same limit, although their body would only be read for the
        // error's code and message.
        QTest::newRow("endless failure answer")
            << HostileServer::chunkedHead("500 Internal Server Error")
            << ApiClient::kMaxAnswerBytes + kInFlightBytes;
    }
    void oversizedAnswerIsCut()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, mostSent);
        HostileServer server(HostileServer::Body::Endless, head);
        Client client(m_server);
        pointAt(client, server.base());
        RequestOptions options;
        options.auth = false;
        const auto error =
            settle(client.api.apiRequest(u"/client/config"_s, options)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        // The cut takes precedence over the received status: even the row answering 500 reports 0.
        QCOMPARE(error->status(), 0);
        QVERIFY2(server.bodyBytes <= mostSent, QByteArray::number(server.bodyBytes).constData());
        // Waits for the server to see the connection close, since an error returned to the caller
        // would not by itself prove that the transfer stopped.
        QTRY_VERIFY(server.hungUp);
    }

    // The transfer time-out only counts silence; the deadline counts from the request.
    void tricklingAnswerMeetsTheDeadline()
    {
        HostileServer server(HostileServer::Body::Held);
        Client client(m_server);
        pointAt(client, server.base());
        ManualClock clock;
        client.api.setDeadlineClock(clock);
        RequestOptions options;
        options.auth = false;
        auto request = client.api.apiRequest(u"/client/config"_s, options);
        // The test waits until the server has begun its answer, so the bytes that follow arrive as
        // part of an open response.
        QTRY_COMPARE(server.answered, 1);
        server.trickle("[");
        clock.advance(ApiClient::kDeadlineMs / 2);
        server.trickle("1");
        // The steps are half, half minus 1 and then 1, together the whole deadline. If the second
        // byte restarted the count, only half would have passed and the request would still be
        // running.
        clock.advance(ApiClient::kDeadlineMs / 2 - 1);
        // Gives an early completion the chance to show itself before the request is checked as
        // still pending.
        QCoreApplication::processEvents();
        QVERIFY(!request.isReady());
        clock.advance(1);
        const auto error = settle(std::move(request)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        QCOMPARE(error->status(), 0);
        QTRY_VERIFY(server.hungUp);
    }

    // A server whose certificate nobody vouches for is still refused, and the user reads that
    // the certificate is the reason, not that the server is unreachable.
    void untrustedCertificateIsNamed()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(u"key.pem"_s);
        const QString certificatePath = dir.filePath(u"cert.pem"_s);
        QProcess openssl;
        openssl.start(u"openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                       keyPath, u"-out"_s, certificatePath, u"-days"_s, u"2"_s, u"-subj"_s,
                       u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
        QVERIFY(openssl.waitForFinished(60'000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile keyFile(keyPath);
        QFile certificateFile(certificatePath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // Qt returns a null object for a certificate or key it cannot parse, so a bad file is
        // caught here rather than later as an unexplained handshake failure.
        QVERIFY(!tls.localCertificate().isNull() && !tls.privateKey().isNull());
        QSslServer server;
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost));

        Client client(m_server);
        // listen() was given no port, so the system picks a free one, and the address can be built
        // only now.
        pointAt(client, u"https://127.0.0.1:%1"_s.arg(server.serverPort()));
        RequestOptions options;
        options.auth = false;
        const auto error =
            settle(client.api.apiRequest(u"/client/config"_s, options)).errorAs<ApiError>();
        QVERIFY(error);
        // The separate code and message set this apart from the other connection failures, which
        // report "network"; the status is 0 for both.
        QCOMPARE(error->code(), u"certificate"_s);
        QCOMPARE(error->message(), QString::fromUtf16(apimessages::kCertificate));
        QCOMPARE(error->status(), 0);
        QCOMPARE(client.signedOut, 0);
    }

    void plainHttpToAnotherMachineIsNeverSent()
    {
        Client client(m_server);
        PreferencesPatch patch;
        // The .example domain is reserved and leads to no real host. The empty record below shows
        // that the client refuses by itself, before anything is sent, rather than failing to
        // connect.
        patch.server = u"http://files.example"_s;
        client.state.prefs().set(patch);
        RequestOptions options;
        options.auth = false;
        const auto error =
            settle(client.api.apiRequest(u"/client/config"_s, options)).errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"network"_s);
        QVERIFY(client.network.sent.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop for the network and needs
// no display.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_apiclient.moc"
