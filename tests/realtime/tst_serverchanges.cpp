// The client against a local server whose state moves under it: the sign-in session runs out on
// the server's clock, and the event stream is compacted and numbered again as a restarted server
// would serve it.
#include "core/i18n/errorinfo.h"
#include "core/query/querycache.h"
#include "core/time/manualclock.h"
#include "realtime/feed/realtimeprovider.h"
#include "tests/realtime/fakehub.h"
#include "tests/support/shellfixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::settle;

namespace {

constexpr qint64 kSessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
const QString kRefresh = u"POST /api/auth/refresh"_s;

} // namespace

class ServerChangesTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // The event feed of the signed-in user, read by hand: the hub never connects and the 30 s
    // timer runs on a clock nobody moves.
    struct Feed {
        Feed(const ServerProcess &server, ServerClient &control)
            : client(server)
            , clock(std::make_shared<ManualClock>(QDateTime::currentMSecsSinceEpoch()))
            , cache(clock)
            , provider(client.api, cache, client.state.eventState(), *clock, [] {
                auto hub = std::make_unique<orvtest::FakeHub>();
                hub->fail = true;
                return hub;
            })
        {
            const QJsonObject tokens = control.signIn(seeded::kCredits, seeded::kCreditsPassword);
            client.signIn(tokens);
            userId = QString::number(
                control.get(u"/api/me"_s, accessOf(tokens)).object().value(u"id"_s).toInteger());
            provider.setNotifier([this](const ServerEvent &event) { announced << event.kind; });
        }

        // Reads once (or waits for the read running) and returns when no read runs.
        void read()
        {
            provider.sync();
            QTRY_VERIFY(!provider.isReading());
        }
        [[nodiscard]] qint64 cursor() { return client.state.eventState().get(userId).cursor; }
        [[nodiscard]] int reads() const { return client.network.count(u"GET /api/events"_s); }
        // Whether the last reads dropped every cached read, which only a reset does.
        [[nodiscard]] bool everythingInvalidated() const
        {
            return cache.state(QueryKey{u"me"_s}).invalidated;
        }

        orvtest::Client client;
        std::shared_ptr<ManualClock> clock;
        QueryCache cache;
        RealtimeProvider provider;
        QString userId;
        QStringList announced;
    };

    void append(const QStringList &kinds)
    {
        QJsonArray events;
        for (const QString &kind : kinds)
            events.append(QJsonObject{{u"email"_s, seeded::kCredits}, {u"kind"_s, kind}});
        const HttpResult result = m_control->send(
            {"POST"_ba, u"/_dev/events"_s, QJsonDocument(events).toJson(QJsonDocument::Compact)});
        QCOMPARE(result.status, 201);
    }

    static QStringList named(const QString &prefix, int count)
    {
        QStringList kinds;
        for (int n = 1; n <= count; ++n)
            kinds << prefix + QString::number(n);
        return kinds;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed"_s, u"test"_s}), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    // A month on the server's clock: the session is over. The next call tries one refresh, is
    // refused, and leaves the user signed out with the session-expired text.
    void sessionRunOutSignsOutCleanly_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("clientSeesExpiry");
        QTest::addColumn<QString>("text");
        // The interface takes the account's language at sign-in. The server's Italian message
        // stands in Italian; English has its own fixed text.
        QTest::newRow("call refused, Italian")
            << seeded::kCredits << seeded::kCreditsPassword << false
            << u"Sessione scaduta. Accedi nuovamente."_s;
        QTest::newRow("call refused, English")
            << seeded::kEuro << seeded::kEuroPassword << false
            << u"Your session has expired. Please sign in again."_s;
        QTest::newRow("token seen expiring first, English")
            << seeded::kEuro << seeded::kEuroPassword << true
            << u"Your session has expired. Please sign in again."_s;
    }
    void sessionRunOutSignsOutCleanly()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, clientSeesExpiry);
        QFETCH(QString, text);
        orvtest::ShellServices s(m_server);
        QVERIFY(!settle(s.session.signIn(email, password, false)).failed());
        QTRY_COMPARE(s.session.status(), SessionProvider::Status::Authenticated);
        QTRY_VERIFY(!s.client.network.pending());

        QVERIFY(m_control->advanceClock(kSessionLifetimeMs));
        // The client's own clock either trusts the token's expiry still (the server refuses the
        // call) or has moved as far (the token is refreshed before the call).
        if (clientSeesExpiry) {
            s.client.api.setClock(
                [] { return QDateTime::currentDateTimeUtc().addMSecs(kSessionLifetimeMs); });
        }
        const int refreshes = s.client.network.count(kRefresh);
        const auto call = settle(s.client.api.apiRequest(u"/unread-jobs"_s));
        const std::optional<ApiError> error = call.errorAs<ApiError>();
        QVERIFY(error);
        QCOMPARE(error->code(), u"session"_s);
        QCOMPARE(error->status(), 401);
        QCOMPARE(s.i18n.error(ErrorInfo::from(call.error)), text);
        QCOMPARE(s.client.network.count(kRefresh), refreshes + 1);
        QCOMPARE(s.client.network.count(u"GET /api/unread-jobs"_s), clientSeesExpiry ? 0 : 1);

        QVERIFY(!s.client.state.tokens().get());
        QCOMPARE(s.session.status(), SessionProvider::Status::Anonymous);
        QVERIFY(!s.session.me());
        // Signed out stays signed out: a later call reaches no server and refreshes nothing.
        const int sent = s.client.network.sent.size();
        const std::optional<ApiError> later =
            settle(s.client.api.apiRequest(u"/me"_s)).errorAs<ApiError>();
        QVERIFY(later);
        QCOMPARE(later->code(), u"session"_s);
        QTRY_VERIFY(!s.client.network.pending());
        QCOMPARE(s.client.network.count(kRefresh), refreshes + 1);
        QCOMPARE(s.client.network.sent.mid(sent).filter(u"/api/me"_s), QStringList());
    }

    // Six events read and announced, then the server renumbers its stream keeping the newest
    // `keep` (all when negative) and `added` new events follow. The feed resets once, lands on
    // the new last sequence, announces only the new events, and goes on normally after.
    void renumberedStreamIsFollowedOnce_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("added");
        QTest::newRow("all kept, cursor at the old end, new events after it") << -1 << 2;
        QTest::newRow("newest four kept, cursor above the new end") << 4 << 0;
        // The cursor (6) now points inside the stream: without the reset, events 5 and 6 would
        // be skipped.
        QTest::newRow("newest four kept, new events pass the cursor") << 4 << 3;
        QTest::newRow("nothing kept") << 0 << 1;
    }
    void renumberedStreamIsFollowedOnce()
    {
        QFETCH(int, keep);
        QFETCH(int, added);
        Feed feed(m_server, *m_control);
        append(named(u"old-"_s, 6));
        feed.provider.setUser(feed.userId);
        QTRY_VERIFY(!feed.provider.isReading());
        QCOMPARE(feed.cursor(), 6);
        QCOMPARE(feed.announced, named(u"old-"_s, 6));

        QJsonObject body{{u"email"_s, seeded::kCredits}, {u"renumber"_s, true}};
        if (keep >= 0)
            body.insert(u"keep"_s, keep);
        QCOMPARE(m_control->post(u"/_dev/events/reset"_s, body).status, 204);
        append(named(u"new-"_s, added));

        feed.cache.setData(QueryKey{u"me"_s}, 1);
        int reads = feed.reads();
        feed.read();
        // One read of one page: the reset answer carries the whole short stream.
        QCOMPARE(feed.reads(), reads + 1);
        QVERIFY(feed.everythingInvalidated());
        QCOMPARE(feed.cursor(), (keep < 0 ? 6 : keep) + added);
        QCOMPARE(feed.announced, named(u"old-"_s, 6) + named(u"new-"_s, added));

        // The reset is behind it: the next read asks after the new cursor and finds nothing.
        feed.cache.setData(QueryKey{u"me"_s}, 1);
        reads = feed.reads();
        feed.read();
        QCOMPARE(feed.reads(), reads + 1);
        QVERIFY(!feed.everythingInvalidated());
        QCOMPARE(feed.announced.size(), 6 + added);

        // Events after the reset reach the user.
        append({u"late"_s});
        feed.read();
        QCOMPARE(feed.cursor(), (keep < 0 ? 6 : keep) + added + 1);
        QCOMPARE(feed.announced.constLast(), u"late"_s);
        QCOMPARE(feed.announced.size(), 6 + added + 1);
        QCOMPARE(feed.provider.feed().constFirst().kind, u"late"_s);
    }
};

QTEST_MAIN(ServerChangesTest)
#include "tst_serverchanges.moc"
