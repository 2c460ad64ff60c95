/*
 * Checks how the session's status, tokens, cached data and preferences change together from start
 * to sign-out. Each test builds a Setup and talks to one local server process shared by the whole
 * run. The status follows the cached answer to GET /api/me, so the tests steer it by storing
 * tokens, planting fault rules on the server and invalidating that query. Tests that begin signed
 * in store the tokens before start(), which picks the opening status from them. Where retries
 * matter, a test waits until a failure has been counted and only then advances the manual clock,
 * since the retry wait begins with that failure.
 */
#include "core/query/querycache.h"
#include "core/session/sessionprovider.h"
#include "core/session/sessionqueries.h"
#include "core/time/manualclock.h"
#include "tests/support/clientfixture.h"
#include "tests/support/idle.h"
#include "tests/support/settle.h"

#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::settle;
using Status = SessionProvider::Status;

// The session against a real local server; the cache's retry waits run on a manual clock.
class SessionTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    // Created in initTestCase once the server is running. It plants rules and obtains tokens
    // outside the client under test, so its requests do not enter that client's counts.
    std::unique_ptr<ServerClient> m_control;

    // One running client. Members are built in the order they are declared, so the session comes
    // last: it needs the cache and the client's api, tokens and preferences, and is destroyed
    // before them. The clock is shared with the cache, so advancing it here ends the cache's retry
    // waits.
    struct Setup {
        explicit Setup(const ServerProcess &server)
            : client(server)
            , clock(std::make_shared<ManualClock>())
            , cache(clock)
            , session(cache, client.api, client.state.tokens(), client.state.prefs())
        {
        }
        [[nodiscard]] int meRequests() const { return client.network.count(u"GET /api/me"_s); }
        [[nodiscard]] QueryState meState() const { return cache.state(sessionqueries::me()); }

        orvtest::Client client;
        std::shared_ptr<ManualClock> clock;
        QueryCache cache;
        SessionProvider session;
    };

    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }
    QJsonObject tokensOf(const QString &email, const QString &password)
    {
        return m_control->signIn(email, password);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Runs before each test function and each data row, so that what one of them changed on the
    // server does not carry over into the next.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void storedTokensLeadToAuthenticated()
    {
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        s.session.start();
        // start() returns before the server has answered; with usable tokens the status stays
        // Loading until then.
        QCOMPARE(s.session.status(), Status::Loading);
        QTRY_COMPARE(s.session.status(), Status::Authenticated);
        QCOMPARE(s.session.me()->email, seeded::kCredits);
        QCOMPARE(s.session.me()->walletKind, WalletKind::Credits);
        // The configuration is a query of its own, keyed by server base, and may arrive after Me,
        // so it needs its own wait.
        QTRY_VERIFY(s.cache.state(sessionqueries::clientConfig(s.client.state.prefs().serverBase()))
                        .hasData);
        QCOMPARE(s.session.config().raw.value("paymentProviders"_L1).toArray().size(), 1);
    }

    void tokensOfAnotherServerGiveAnonymousWithoutAsking()
    {
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        PreferencesPatch patch;
        // The extra slash still leads to the same server, but the tokens were stored under the
        // address without it. The address is compared as written, so they do not count as tokens
        // for this one.
        patch.server = s.client.state.prefs().get().server + u"/"_s;
        s.client.state.prefs().set(patch);
        s.session.start();
        QCOMPARE(s.session.status(), Status::Anonymous);
        // Lets outstanding requests finish first; a count of 0 taken straight after start() could
        // miss one still on its way.
        QVERIFY(orvtest::waitUntilIdle([&] { return s.client.network.pending(); }));
        QCOMPARE(s.meRequests(), 0);
    }

    void serverErrorIsRetriedTwiceThenOffline()
    {
        // Three answers cover the first request and both retries, which wait 1000 and 2000 ms on
        // the manual clock.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 500},
                  {u"count"_s, 3}});
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        s.session.start();
        QTRY_COMPARE(s.meState().failureCount, 1);
        // A failure with retries left does not show yet; only the third one turns the status to
        // Offline.
        QCOMPARE(s.session.status(), Status::Loading);
        s.clock->advance(1000);
        QTRY_COMPARE(s.meState().failureCount, 2);
        s.clock->advance(2000);
        QTRY_COMPARE(s.session.status(), Status::Offline);
        QCOMPARE(s.meRequests(), 3);

        // Retry from the offline screen: the fault is used up, so the user gets in.
        s.session.retry();
        QCOMPARE(s.session.status(), Status::Loading);
        QTRY_COMPARE(s.session.status(), Status::Authenticated);
    }

    void notFoundWithoutCodeIsOfflineAtOnce()
    {
        addFault({{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/me"_s}, {u"status"_s, 404}});
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        s.session.start();
        QTRY_COMPARE(s.session.status(), Status::Offline);
        // Ten seconds is well past both waits of the retried case (1000 + 2000 ms), so a count
        // still at 1 shows that no retry was planned.
        s.clock->advance(10'000);
        QCOMPARE(s.meRequests(), 1);
    }

    void refusedSessionGivesAnonymous()
    {
        // Two refusals are planted because a first 401 can be met by renewing the access token and
        // asking again. With the second attempt refused too, the session ends and the tokens are
        // dropped.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 401},
                  {u"count"_s, 2}});
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        s.session.start();
        QTRY_COMPARE(s.session.status(), Status::Anonymous);
        QVERIFY(!s.client.state.tokens().get());
    }

    void failedBackgroundRefetchKeepsTheUser()
    {
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        s.session.start();
        QTRY_COMPARE(s.session.status(), Status::Authenticated);
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 503},
                  {u"count"_s, 3}});
        s.cache.invalidate(sessionqueries::me());
        QTRY_COMPARE(s.meState().failureCount, 1);
        s.clock->advance(1000);
        QTRY_COMPARE(s.meState().failureCount, 2);
        s.clock->advance(2000);
        // The error is set and fetching has stopped only once the retries are used up. The earlier
        // Me is still cached, so the user stays signed in, whereas the same failures on a first
        // load lead to Offline.
        QTRY_VERIFY(s.meState().error != nullptr && !s.meState().fetching);
        QCOMPARE(s.session.status(), Status::Authenticated);
    }

    void signInWithoutKeeping()
    {
        Setup s(m_server);
        s.session.start();
        QCOMPARE(s.session.status(), Status::Anonymous);
        // Spaces around the address must not make the sign-in fail.
        const auto outcome = settle(
            s.session.signIn(u"  "_s + seeded::kCredits + u" "_s, seeded::kCreditsPassword, false));
        QVERIFY(!outcome.failed());
        QCOMPARE(s.session.status(), Status::Authenticated);
        // Without keeping, the tokens go to the per-run store and the address is not remembered.
        QVERIFY(s.client.state.perRun().read(u"tokens"_s));
        QCOMPARE(s.client.state.prefs().get().keepSignedIn, false);
        QCOMPARE(s.client.state.prefs().get().savedEmail, QString());

        QVERIFY(!settle(s.session.signOut()).failed());
        QCOMPARE(s.session.status(), Status::Anonymous);
        QVERIFY(!s.client.state.tokens().get());
        // Signing out clears what belongs to the user. The configuration belongs to the server, so
        // its entry stays in the cache.
        QVERIFY(!s.meState().hasData);
        QVERIFY(
            s.cache.contains(sessionqueries::clientConfig(s.client.state.prefs().serverBase())));
    }

    void signInKeepingSavesTheAddress()
    {
        Setup s(m_server);
        s.session.start();
        QVERIFY(
            !settle(s.session.signIn(seeded::kCredits, seeded::kCreditsPassword, true)).failed());
        QCOMPARE(s.client.state.prefs().get().savedEmail, seeded::kCredits);
        QCOMPARE(s.client.state.prefs().get().keepSignedIn, true);
    }

    void wrongPasswordFailsWithTheServersCode()
    {
        Setup s(m_server);
        s.session.start();
        const auto error = settle(s.session.signIn(seeded::kCredits, u"not-the-password"_s, true))
                               .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"login"_s);
        QCOMPARE(s.session.status(), Status::Anonymous);
    }

    void administratorIsRefused()
    {
        Setup s(m_server);
        s.session.start();
        const auto error = settle(s.session.signIn(seeded::kAdmin, seeded::kAdminPassword, true))
                               .errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"admin"_s);
        QCOMPARE(error->status(), 403);
        QCOMPARE(error->message(), u"Gli account amministratore usano il pannello web."_s);
        // The password is right, so a session has been opened by the time the account is refused.
        // It has to be ended at the server with one logout request, not just forgotten here.
        QCOMPARE(s.client.network.count(u"POST /api/auth/logout"_s), 1);
        QVERIFY(!s.client.state.tokens().get());
        QCOMPARE(s.session.status(), Status::Anonymous);
    }

    void languageFollowsMe()
    {
        Setup s(m_server);
        s.session.start();
        QCOMPARE(s.client.state.prefs().get().language, u"it"_s);
        QVERIFY(!settle(s.session.signIn(seeded::kEuro, seeded::kEuroPassword, true)).failed());
        // The account's language is English, so signing in moves the preference away from the
        // Italian it started with.
        QCOMPARE(s.client.state.prefs().get().language, u"en"_s);

        // A language this client does not speak changes nothing.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/me"_s},
                  {u"status"_s, 200},
                  {u"body"_s, QJsonObject{{u"id"_s, 2},
                                          {u"name"_s, u"Euro"_s},
                                          {u"language"_s, u"de"_s},
                                          {u"admin"_s, false}}}});
        // Italian is set first so that any wrong step would show: neither the account's "de" nor a
        // fallback to English, as a German system language gets at first start, may replace it.
        PreferencesPatch patch;
        patch.language = u"it"_s;
        s.client.state.prefs().set(patch);
        s.cache.invalidate(sessionqueries::me());
        // Waits for the Me itself, since the preference is expected not to move and so gives
        // nothing to wait for.
        QTRY_VERIFY(s.session.me() && s.session.me()->language == u"de"_s);
        QCOMPARE(s.client.state.prefs().get().language, u"it"_s);
    }

    // A language changed here whose save is pending or failed is not undone by the next Me
    // that still carries the account's old language; once a Me carries the new one, the account
    // speaks for the language again.
    void heldLanguageSurvivesRefetch_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("shown");
        QTest::newRow("held: the local change stays") << true << u"it"_s;
        QTest::newRow("not held: the account's language") << false << u"en"_s;
    }
    void heldLanguageSurvivesRefetch()
    {
        QFETCH(bool, held);
        QFETCH(QString, shown);
        Setup s(m_server);
        s.session.start();
        QVERIFY(!settle(s.session.signIn(seeded::kEuro, seeded::kEuroPassword, true)).failed());
        QCOMPARE(s.client.state.prefs().get().language, u"en"_s);

        const auto answerMe = [this](const QString &name, const QString &language) {
            addFault({{u"method"_s, u"GET"_s},
                      {u"path"_s, u"/api/me"_s},
                      {u"status"_s, 200},
                      {u"body"_s, QJsonObject{{u"id"_s, 2},
                                              {u"name"_s, name},
                                              {u"language"_s, language},
                                              {u"admin"_s, false}}}});
        };
        // The name marks which answer has arrived, because the language alone may not change.
        // answerMe() has to run before this, or the refetch gets the server's own record and the
        // wait for the name runs out.
        const auto refetch = [&s](const QString &name) {
            s.cache.invalidate(sessionqueries::me());
            QTRY_VERIFY(s.session.me() && s.session.me()->name == name);
        };

        // The hold names the language chosen here. When "Euro 1" then arrives with "en", the held
        // row keeps "it", while the other row follows the account back to "en".
        if (held)
            s.session.holdLanguage(u"it"_s);
        PreferencesPatch patch;
        patch.language = u"it"_s;
        s.client.state.prefs().set(patch);
        // Another change of the account (a balance, a name) brings a new Me with the old language.
        answerMe(u"Euro 1"_s, u"en"_s);
        refetch(u"Euro 1"_s);
        QCOMPARE(s.client.state.prefs().get().language, shown);
        // Without a hold the preference has already followed the account, so there is nothing left
        // to release.
        if (!held)
            return;

        // The account caught up: the hold ends, and a later change made elsewhere is followed.
        answerMe(u"Euro 2"_s, u"it"_s);
        refetch(u"Euro 2"_s);
        // The Me that agreed with the hold ended it, with no call from the test. This is why the
        // "en" that was ignored in "Euro 1" is followed in "Euro 3".
        QVERIFY(!s.session.heldLanguage());
        answerMe(u"Euro 3"_s, u"en"_s);
        refetch(u"Euro 3"_s);
        QCOMPARE(s.client.state.prefs().get().language, u"en"_s);
    }

    void configuration_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("immoPrefix");
        // A 404 is taken as an answer here and not as a failure: the query ends with data, made up
        // of the defaults.
        QTest::newRow("404: defaults")
            << 404 << QJsonObject() << QStringList{u"Auto"_s, u"Camion"_s, u"Agricoltura"_s}
            << u"IMMO"_s;
        // Fields are filled in one by one: the given category list replaces the default list as a
        // whole, while the prefix left out of the body keeps its default.
        QTest::newRow("categories only")
            << 200 << QJsonObject{{u"categories"_s, QJsonArray{u"Auto"_s}}}
            << QStringList{u"Auto"_s} << u"IMMO"_s;
    }
    void configuration()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QStringList, categories);
        QFETCH(QString, immoPrefix);
        QJsonObject rule{{u"path"_s, u"/api/client/config"_s}, {u"status"_s, status}};
        if (!body.isEmpty())
            rule.insert(u"body"_s, body);
        // Planted before start(), which asks for the configuration even when nobody is signed in.
        addFault(rule);
        Setup s(m_server);
        s.session.start();
        const QueryKey key = sessionqueries::clientConfig(s.client.state.prefs().serverBase());
        QTRY_VERIFY(s.cache.state(key).hasData);
        QCOMPARE(s.session.config().categories, categories);
        QCOMPARE(s.session.config().immoPrefix, immoPrefix);
        QCOMPARE(s.session.config().immediatePriceCategories, QStringList{u"Auto"_s});
        // A provider list that was not sent stays absent and does not become an empty list, so
        // "not stated" can be told from "none".
        QCOMPARE(s.session.config().paymentProviders, std::nullopt);
    }

    void tokensRemovedByAnotherCopy()
    {
        Setup s(m_server);
        s.client.signIn(tokensOf(seeded::kCredits, seeded::kCreditsPassword));
        // The stored entry must be complete before it is removed below; a write still under way
        // could put it back.
        QCoro::waitFor(s.client.state.tokens().waitUntilWritten());
        s.session.start();
        QTRY_COMPARE(s.session.status(), Status::Authenticated);

        // Another copy signs out: the stamp goes, the credential store entry too.
        s.client.state.persistent().remove(u"tokens"_s);
        QCoro::waitFor(s.client.state.tokens().syncFromOtherCopies());
        // Tokens taken away from outside end the session just as a sign-out does, cached user
        // included.
        QCOMPARE(s.session.status(), Status::Anonymous);
        QVERIFY(!s.meState().hasData);
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
