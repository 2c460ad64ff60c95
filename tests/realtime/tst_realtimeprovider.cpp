/*
 * Drives a RealtimeProvider against a local server process and checks what its event reads leave
 * behind: the stored cursor, the feed, the notifier calls and the cache keys that turn
 * invalidated. The server and the control connection are shared by the whole class, while each
 * test builds its own Setup with a client, cache, clock and provider. A test shapes the stream or
 * its faults through the /_dev paths, triggers a read by setUser, sync, wake, the hub or the
 * clock, and waits for isReading to turn false before it compares. Whatever must affect the first
 * read, such as hubFails, a fault or a backlog, has to be in place before startAndSettle.
 */
#include "core/query/querycache.h"
#include "core/time/manualclock.h"
#include "realtime/feed/hublink.h"
#include "realtime/feed/realtimeprovider.h"
#include "tests/realtime/fakehub.h"
#include "tests/support/clientfixture.h"
#include "tests/support/settle.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace orv;
using orvtest::settle;

using orvtest::FakeHub;

namespace {

// Keeps the milliseconds, which olderEventsAdvanceTheCursorQuietly depends on: in whole seconds,
// times 5001 ms and 5000 ms back could give the same text.
QString isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

// The event feed of a signed-in user against the local server's stream; the 30 s timer runs on a
// manual clock and the hub is a fake one.
class RealtimeProviderTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_control, so it is destroyed after it and the server outlives the
    // connection made from it.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_control;

    // Members are initialised in declaration order, whatever the initialiser list says: client,
    // clock and cache must stay above the provider, which is built from them and is destroyed
    // before them.
    struct Setup {
        // Signs in over the control connection and hands the tokens to the client. setUser is left
        // to startAndSettle, so a test can still set hubFails or append events before the first
        // read.
        explicit Setup(const ServerProcess &server, ServerClient &control)
            : client(server)
            , clock(std::make_shared<ManualClock>(QDateTime::currentMSecsSinceEpoch()))
            , cache(clock)
            , provider(client.api, cache, client.state.eventState(), *clock, [this] {
                // Ownership passes to the provider and Setup keeps a plain pointer to steer the
                // fake. hubFails is read when this factory runs, so setting it after the hub is
                // made changes nothing.
                auto made = std::make_unique<FakeHub>();
                hub = made.get();
                hub->fail = hubFails;
                return made;
            })
        {
            const QJsonObject tokens = control.signIn(seeded::kCredits, seeded::kCreditsPassword);
            client.signIn(tokens);
            // The server's ids are numbers; the client keys its state by their text.
            userId = QString::number(
                control.get(u"/api/me"_s, accessOf(tokens)).object().value(u"id"_s).toInteger());
            provider.setNotifier([this](const ServerEvent &event) { notified << event.sequence; });
            // Not `unread-jobs`: the provider observes it, so it is read again at once.
            for (const QString &word : {u"me"_s, u"jobs"_s, u"ledger"_s, u"purchases"_s,
                                        u"invoices"_s, u"catalog"_s, u"price"_s, u"vehicles"_s})
                keys << QueryKey{word};
            // Two jobs are watched so that a test can see one of them invalidated and the other
            // left alone.
            keys << QueryKey{u"job"_s, u"J-1"_s} << QueryKey{u"job"_s, u"J-2"_s};
            freshKeys();
        }

        // Puts an answer under every watched key, so an invalidation shows.
        void freshKeys()
        {
            // Setting data also clears an earlier invalidated mark, so tests call this between two
            // reads to see the effect of the second alone. as_const keeps the loop from detaching
            // the list.
            for (const QueryKey &key : std::as_const(keys))
                cache.setData(key, 1);
        }
        // The result follows the order of `keys`, not the order of invalidation, so expected lists
        // must be written that way: plain words first, then job/J-1 and job/J-2.
        [[nodiscard]] QStringList invalidated() const
        {
            QStringList result;
            for (const QueryKey &key : keys) {
                if (cache.state(key).invalidated)
                    result << key.join(u'/');
            }
            return result;
        }
        // Counts requests, one for each page, and includes those that failed: two good pages and a
        // refused third give 3.
        [[nodiscard]] int eventReads() const { return client.network.count(u"GET /api/events"_s); }
        // setUser begins the first read before it returns, so the wait cannot end ahead of it.
        // Within Setup, settle() means the member below and not orvtest::settle.
        void startAndSettle()
        {
            provider.setUser(userId);
            settle();
        }
        // Waits until no read runs (reads start synchronously, so one asked for is running).
        void settle() { QTRY_VERIFY(!provider.isReading()); }

        orvtest::Client client;
        std::shared_ptr<ManualClock> clock;
        QueryCache cache;
        // Not owned; null until the provider asks the factory for a hub. It and hubFails stand
        // above the provider so that both are initialised before the factory could run.
        FakeHub *hub = nullptr;
        bool hubFails = false;
        RealtimeProvider provider;
        QString userId;
        // Sequences in the order the notifier was called, so a repeated announcement shows up as a
        // duplicate.
        QList<qint64> notified;
        QList<QueryKey> keys;
    };

    // Posts all events in one request. A failed QCOMPARE returns from this helper and not from the
    // calling test, which then goes on to its own checks.
    void append(const QJsonArray &events)
    {
        const HttpResult result =
            m_control->send({"POST"_ba,
                             u"/_dev/events"_s,
                             QJsonDocument(events).toJson(QJsonDocument::Compact),
                             {}});
        QCOMPARE(result.status, 201);
    }

    // The tests rely on rules being used up in the order they were added, `count` requests each,
    // and on a rule without `count` serving one request.
    void addFault(const QJsonObject &rule)
    {
        QCOMPARE(m_control->post(u"/_dev/faults"_s, rule).status, 201);
    }

    // After a reset the numbering starts at 1, so appendMany(1200) on a fresh server makes 1200
    // the last sequence.
    void appendMany(int count, const QString &kind = u"message"_s, const QString &jobId = u"J-1"_s)
    {
        QJsonArray events;
        for (int i = 0; i < count; ++i)
            events.append(QJsonObject{
                {u"email"_s, seeded::kCredits}, {u"kind"_s, kind}, {u"jobId"_s, jobId}});
        append(events);
    }

private Q_SLOTS:
    // A failure here makes QtTest skip the test functions, so they can use m_control without
    // checking it.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_control = std::make_unique<ServerClient>(m_server);
    }
    // Runs before each data row as well. The tests depend on it for sequences that start at 1 and
    // for dropping fault rules that an earlier row did not use up.
    void init() { QCOMPARE(m_control->post(u"/_dev/reset"_s, {}).status, 204); }

    void readsEveryPageAndStoresTheCursor()
    {
        Setup s(m_server, *m_control);
        // Without a hub there is no second read after it connects.
        s.hubFails = true;
        appendMany(1200);
        s.startAndSettle();
        // 1200 events in pages of 500 make three requests: 500, 500 and 200.
        QCOMPARE(s.eventReads(), 3);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 1200);
        QCOMPARE(s.notified.size(), 1200);
        QCOMPARE(s.notified.constFirst(), 1);
        QCOMPARE(s.notified.constLast(), 1200);
        // The feed is newest first and drops the oldest: 1200 down to 1161 are the 40 entries it
        // keeps, although all 1200 events were announced.
        QCOMPARE(s.provider.feed().size(), RealtimeProvider::kFeedSize);
        QCOMPARE(s.provider.feed().constFirst().key, u"1200"_s);
        QCOMPARE(s.provider.feed().constLast().key, u"1161"_s);
        QCOMPARE(s.invalidated(), (QStringList{u"me"_s, u"jobs"_s, u"job/J-1"_s}));

        // Nothing new: one more read, nothing invalidated, nothing told.
        s.freshKeys();
        s.provider.sync();
        s.settle();
        QCOMPARE(s.eventReads(), 4);
        QVERIFY(s.invalidated().isEmpty());
        QCOMPARE(s.notified.size(), 1200);
    }

    // `extra` holds the keys expected on top of `me`, `jobs` and the job itself. Its order is
    // free, because the test puts the keys into the order of Setup::keys.
    void invalidationByKinds_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("job message") << QStringList{u"message"_s} << QStringList();
        QTest::newRow("delivery") << QStringList{u"deliver"_s}
                                  << QStringList{u"ledger"_s, u"purchases"_s};
        QTest::newRow("invoice") << QStringList{u"invoice-issued"_s} << QStringList{u"invoices"_s};
        QTest::newRow("pricing") << QStringList{u"pricing-updated"_s}
                                 << QStringList{u"ledger"_s, u"purchases"_s, u"catalog"_s,
                                                u"price"_s};
        // Two kinds in one read must give the union of their keys; the message adds nothing to
        // what the top-up brings.
        QTest::newRow("top-up and message") << QStringList{u"manual-topup"_s, u"message"_s}
                                            << QStringList{u"ledger"_s, u"purchases"_s};
    }

    void invalidationByKinds()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, extra);
        // The hub may connect here. A further read on connecting finds nothing new, and this test
        // does not count event requests.
        Setup s(m_server, *m_control);
        s.startAndSettle();
        s.freshKeys();
        // settle() watches event reads alone, so the first load of the unread jobs is awaited
        // here; otherwise it could be taken for the reload checked at the end.
        QTRY_COMPARE(s.client.network.count(u"GET /api/unread-jobs"_s), 1);
        const int unreadReads = 1;
        QJsonArray events;
        for (const QString &kind : kinds)
            events.append(QJsonObject{
                {u"email"_s, seeded::kCredits}, {u"kind"_s, kind}, {u"jobId"_s, u"J-2"_s}});
        append(events);
        s.provider.sync();
        s.settle();
        QStringList expected{u"me"_s, u"jobs"_s};
        for (const QString &key :
             {u"ledger"_s, u"purchases"_s, u"invoices"_s, u"catalog"_s, u"price"_s}) {
            if (extra.contains(key))
                expected << key;
        }
        expected << u"job/J-2"_s;
        // Comparing the full list also shows that `vehicles` and job/J-1 stay untouched.
        QCOMPARE(s.invalidated(), expected);
        // The provider observes this query, so its invalidation shows as a second request and not
        // as a mark in the cache.
        QTRY_COMPARE(s.client.network.count(u"GET /api/unread-jobs"_s), unreadReads + 1);
    }

    void olderEventsAdvanceTheCursorQuietly()
    {
        Setup s(m_server, *m_control);
        // The manual clock stands still, so the ages below are exact: 60 000 and 5001 ms are too
        // old to be told, 5000 ms is just recent enough. The cursor still passes all three.
        const qint64 now = s.clock->now();
        append(QJsonArray{
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"message"_s},
                        {u"at"_s, isoAt(now - 60'000)}},
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"message"_s},
                        {u"at"_s, isoAt(now - 5'001)}},
            QJsonObject{{u"email"_s, seeded::kCredits},
                        {u"kind"_s, u"deliver"_s},
                        {u"at"_s, isoAt(now - 5'000)}},
        });
        s.startAndSettle();
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 3);
        QCOMPARE(s.notified, QList<qint64>{3});
        QCOMPARE(s.provider.feed().size(), 1);
        QCOMPARE(s.provider.feed().constFirst().kind, u"deliver"_s);
        QVERIFY(s.invalidated().contains(u"ledger"_s));
    }

    // 600 events take two pages and leave the cursor at 600. This reset keeps the events and their
    // numbers, so ten more end at 610, and reading from the start again takes pages of 500 and
    // 110.
    void resetReadsAgainAndInvalidatesEverything()
    {
        Setup s(m_server, *m_control);
        s.hubFails = true;
        appendMany(600);
        s.startAndSettle();
        QCOMPARE(s.eventReads(), 2);
        QCOMPARE(m_control->post(u"/_dev/events/reset"_s, {{u"email"_s, seeded::kCredits}}).status,
                 204);
        appendMany(10);
        s.freshKeys();
        s.provider.sync();
        s.settle();
        // The reset answer is the first page; the second page follows.
        QCOMPARE(s.eventReads(), 2 + 2);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 610);
        // Even `vehicles` and job/J-2 are dropped, which no event in this stream would cause.
        QCOMPARE(s.invalidated().size(), s.keys.size());
    }

    void readsAskedForDuringOneGiveOneMore()
    {
        Setup s(m_server, *m_control);
        s.startAndSettle();
        // Taken after the start so that the reads made until then are left out of the comparison.
        const int before = s.provider.readsStarted();
        QCOMPARE(m_control
                     ->post(u"/_dev/faults"_s, {{u"method"_s, u"GET"_s},
                                                {u"path"_s, u"/api/events"_s},
                                                {u"delayMs"_s, 300}})
                     .status,
                 201);
        // The 300 ms delay keeps this read running while the loop asks five more times. Those five
        // requests fold into a single read after it, hence two in all.
        s.provider.sync();
        for (int i = 0; i < 5; ++i)
            s.provider.sync();
        s.settle();
        QCOMPARE(s.provider.readsStarted(), before + 2);
    }

    // Events 1 to 3 are stored, then one read is answered with 500: the cursor stays at 3 and no
    // key is invalidated. The next read finds events 4 and 5, so a failure loses nothing.
    void failedReadKeepsTheStoredCursor()
    {
        Setup s(m_server, *m_control);
        appendMany(3);
        s.startAndSettle();
        appendMany(2);
        QCOMPARE(
            m_control
                ->post(u"/_dev/faults"_s,
                       {{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/events"_s}, {u"status"_s, 500}})
                .status,
            201);
        s.freshKeys();
        s.provider.sync();
        s.settle();
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 3);
        QVERIFY(s.invalidated().isEmpty());
        s.provider.sync();
        s.settle();
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 5);
    }

    // A hostile stream: pages that claim more but move the cursor nowhere, or reset every time.
    // Each read ends after the page that made no progress (or the second reset), and the next
    // trigger reads again just as briefly: no spinning, no announcing the same event in a loop.
    void unproductivePagesEndTheRead_data()
    {
        QTest::addColumn<QJsonObject>("page");
        QTest::addColumn<int>("firstRead");
        QTest::addColumn<int>("secondRead");
        QTest::addColumn<QList<qint64>>("notified");
        // The time is taken when the rows are built. It must be at most 5 s behind the clock of
        // the Setup made later, or the event would count as old and not be announced.
        const QJsonObject event{{u"sequence"_s, 1},
                                {u"kind"_s, u"message"_s},
                                {u"jobId"_s, u"J-1"_s},
                                {u"at"_s, isoAt(QDateTime::currentMSecsSinceEpoch())}};
        // The cursor cannot move on an empty page, so either read stops after one request in spite
        // of hasMore.
        QTest::newRow("more, but no events")
            << QJsonObject{{u"events"_s, QJsonArray()}, {u"hasMore"_s, true}} << 1 << 1
            << QList<qint64>();
        // The first page moves the cursor from 0 to 1 and the second does not move it, which makes
        // two requests. The next read starts at 1, so its first page already brings no progress.
        QTest::newRow("the same events again")
            << QJsonObject{{u"events"_s, QJsonArray{event}}, {u"hasMore"_s, true}} << 2 << 1
            << QList<qint64>{1};
        // A first reset in a read is followed and the second ends it, so each read makes two
        // requests. The event comes with both pages of the first read but is announced once.
        QTest::newRow("a reset on every page") << QJsonObject{{u"events"_s, QJsonArray{event}},
                                                              {u"hasMore"_s, true},
                                                              {u"reset"_s, true}}
                                               << 2 << 2 << QList<qint64>{1};
    }
    void unproductivePagesEndTheRead()
    {
        QFETCH(QJsonObject, page);
        QFETCH(int, firstRead);
        QFETCH(int, secondRead);
        QFETCH(QList<qint64>, notified);
        // Answers the event path alone, so the sign-in in Setup still reaches the real handlers.
        // The count is far above the four requests that the longest row makes.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/events"_s},
                  {u"status"_s, 200},
                  {u"body"_s, page},
                  {u"count"_s, 1000}});
        Setup s(m_server, *m_control);
        s.hubFails = true;
        s.startAndSettle();
        QCOMPARE(s.eventReads(), firstRead);
        QCOMPARE(s.notified, notified);
        s.provider.sync();
        s.settle();
        QCOMPARE(s.eventReads(), firstRead + secondRead);
    }

    // A long backlog is read in steps of at most kMaxPagesPerRead pages, each step kept.
    void longBacklogIsReadInCappedSteps()
    {
        constexpr int kPage = 500; // the local server's page
        // Ten events more than one read may fetch, so the first read stops at the cap and the
        // second needs one short page.
        constexpr int kCapped = RealtimeProvider::kMaxPagesPerRead * kPage;
        Setup s(m_server, *m_control);
        s.hubFails = true;
        appendMany(kCapped + 10);
        s.startAndSettle();
        QCOMPARE(s.eventReads(), RealtimeProvider::kMaxPagesPerRead);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, kCapped);
        // A read stopped by the cap still invalidates for the pages it took.
        QCOMPARE(s.invalidated(), (QStringList{u"me"_s, u"jobs"_s, u"job/J-1"_s}));
        s.provider.sync();
        s.settle();
        QCOMPARE(s.eventReads(), RealtimeProvider::kMaxPagesPerRead + 1);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, kCapped + 10);
    }

    // The pages that arrived before a failing one are kept: cursor, feed and invalidation, and
    // the next read goes on from there without announcing anything twice.
    void failedPageKeepsTheEarlierPages()
    {
        Setup s(m_server, *m_control);
        s.hubFails = true;
        appendMany(2100); // five pages
        // The first two pages pass, the third fails.
        addFault({{u"method"_s, u"GET"_s},
                  {u"path"_s, u"/api/events"_s},
                  {u"delayMs"_s, 1},
                  {u"count"_s, 2}});
        addFault({{u"method"_s, u"GET"_s}, {u"path"_s, u"/api/events"_s}, {u"status"_s, 500}});
        s.startAndSettle();
        QCOMPARE(s.eventReads(), 3);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 1000);
        QCOMPARE(s.notified.size(), 1000);
        QCOMPARE(s.provider.feed().constFirst().key, u"1000"_s);
        QCOMPARE(s.invalidated(), (QStringList{u"me"_s, u"jobs"_s, u"job/J-1"_s}));

        s.freshKeys();
        s.provider.sync();
        s.settle();
        // From cursor 1000 the remaining 1100 events take pages of 500, 500 and 100.
        QCOMPARE(s.eventReads(), 3 + 3);
        QCOMPARE(s.client.state.eventState().get(s.userId).cursor, 2100);
        QCOMPARE(s.notified.size(), 2100);
        QCOMPARE(s.notified.constLast(), 2100);
        QCOMPARE(s.provider.feed().constFirst().key, u"2100"_s);
    }

    // A marker moves upwards only: 5 is sent, 5 again and 2 succeed without a request, and 8 is
    // sent. Here settle is orvtest::settle, which waits for the call's own result.
    void markSeenSendsOnlyWhatRaisesTheMarker()
    {
        Setup s(m_server, *m_control);
        s.startAndSettle();
        const auto posts = [&s] { return s.client.network.count(u"POST /api/jobs/J-1/seen"_s); };
        QVERIFY(!settle(s.provider.markSeen(u"J-1"_s, u"Chat"_s, 5)).failed());
        QCOMPARE(posts(), 1);
        QCOMPARE(s.provider.seen(u"J-1"_s, u"Chat"_s), 5);
        QCOMPARE(s.client.state.eventState().get(s.userId).seen.value(u"J-1:Chat"_s), 5);

        QVERIFY(!settle(s.provider.markSeen(u"J-1"_s, u"Chat"_s, 5)).failed());
        QVERIFY(!settle(s.provider.markSeen(u"J-1"_s, u"Chat"_s, 2)).failed());
        QCOMPARE(posts(), 1);
        QVERIFY(!settle(s.provider.markSeen(u"J-1"_s, u"Chat"_s, 8)).failed());
        QCOMPARE(posts(), 2);
        QCOMPARE(s.provider.seen(u"J-1"_s, u"Chat"_s), 8);

        // A refused mark fails the caller and leaves the marker.
        const auto refused = settle(s.provider.markSeen(u"J-1"_s, u"Nowhere"_s, 4));
        QCOMPARE(refused.errorAs<ApiError>()->code(), u"invalid_field"_s);
        QCOMPARE(s.provider.seen(u"J-1"_s, u"Nowhere"_s), 0);
    }

    void hubDrivesReadsAndTheConnectedFlag()
    {
        Setup s(m_server, *m_control);
        s.startAndSettle();
        QVERIFY(s.hub);
        QTRY_VERIFY(s.provider.connected());
        // Counted once connected. If a read is still running then, the hub's request adds one read
        // after it, so the difference is one either way.
        const int reads = s.provider.readsStarted();
        Q_EMIT s.hub->updateRequested();
        s.settle();
        QCOMPARE(s.provider.readsStarted(), reads + 1);
        s.hub->drop();
        QVERIFY(!s.provider.connected());
        // Coming back sets the flag at once and starts a read for what was missed. The total of
        // two shows that the drop itself started none.
        s.hub->back();
        QVERIFY(s.provider.connected());
        s.settle();
        QCOMPARE(s.provider.readsStarted(), reads + 2);
        s.provider.setUser(QString());
        QVERIFY(!s.provider.connected());
    }

    void pollsWithoutTheHub()
    {
        Setup s(m_server, *m_control);
        s.hubFails = true;
        s.startAndSettle();
        QVERIFY(!s.provider.connected());
        // Stored so that the attempt made at start is not counted as the retry.
        const int starts = s.hub->starts;
        const int reads = s.provider.readsStarted();
        appendMany(1);
        // One interval triggers both a read and a new attempt to start the hub, so polling goes on
        // while the connection is retried.
        s.clock->advance(RealtimeProvider::kReadIntervalMs);
        s.settle();
        QCOMPARE(s.provider.readsStarted(), reads + 1);
        QCOMPARE(s.hub->starts, starts + 1);
        QCOMPARE(s.notified.size(), 1);
        // Window focus or the network coming back read at once too.
        s.provider.wake();
        s.settle();
        QCOMPARE(s.provider.readsStarted(), reads + 2);
        QVERIFY(!s.provider.connected());
    }

    void unreadJobsFromTheServer()
    {
        Setup s(m_server, *m_control);
        QCOMPARE(m_control
                     ->send({"PUT"_ba,
                             u"/_dev/unread-jobs"_s,
                             QJsonDocument(QJsonObject{{u"email"_s, seeded::kCredits},
                                                       {u"jobs"_s, QJsonArray{u"J-1"_s, u"J-2"_s}}})
                                 .toJson(),
                             {}})
                     .status,
                 204);
        s.startAndSettle();
        // No event was appended, so the set comes from the unread-jobs query. settle() does not
        // cover that query, hence the waiting comparison.
        QTRY_COMPARE(s.provider.unreadJobs(), (QSet<QString>{u"J-1"_s, u"J-2"_s}));
    }
};

QTEST_GUILESS_MAIN(RealtimeProviderTest)
#include "tst_realtimeprovider.moc"
