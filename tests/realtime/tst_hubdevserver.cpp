// The hub connection against the local server's hub, over each transport: connecting, the
// `update` invocation, fallback when a transport is refused, reconnection after the server cuts
// the connection, the server's close message, and a program without its WebSocket module.
#include "core/time/manualclock.h"
#include "realtime/signalr/hubconnection.h"
#include "realtime/signalr/websocketchannel.h"
#include "tests/devserver/serverclient.h"
#include "tests/support/settle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using orv::signalr::HubConnection;
using orv::signalr::HubError;
using orv::signalr::TransportKind;
using State = HubConnection::State;

namespace {

// Upper bound in milliseconds of real time for each wait on the server. The QTRY macros poll and
// go on as soon as the condition holds, so a passing test seldom spends it all.
constexpr int kWaitMs = 5000;

// Gives the spelling that readyOn() compares with the `transport` field of the server's connection
// list. The switch has no default, so a compiler can warn when an enumerator is added without a
// name here.
QString serverName(TransportKind kind)
{
    switch (kind) {
    case TransportKind::WebSockets:
        return u"WebSockets"_s;
    case TransportKind::ServerSentEvents:
        return u"ServerSentEvents"_s;
    case TransportKind::LongPolling:
        return u"LongPolling"_s;
    }
    return {};
}

} // namespace

// One server process serves all tests, while each data row gets a fresh hub and clock from init().
// Two kinds of time meet here: what the server does is awaited with the QTRY macros, and the
// client's timers fire only through m_clock->advance().
class HubDevServerTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The server has to run before a client is made for it. A failure here makes Qt Test skip
        // the test functions, so they can use m_http without a check.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_http = std::make_unique<ServerClient>(m_server);
    }

    void init()
    {
        // Tests set transport switches and faults on the server and don't undo them, so each
        // relies on this request for its starting state. Signing in follows it, so the token
        // belongs to the state after the reset.
        QCOMPARE(m_http->post(u"/_dev/reset"_s, {}).status, 204);
        m_token = accessOf(m_http->signIn(seeded::kCredits, seeded::kCreditsPassword));
        QVERIFY(!m_token.isEmpty());
        // Qt Test runs all rows on one object, so the counters would otherwise carry over from the
        // row before.
        m_updates = 0;
        m_clock = std::make_unique<orv::ManualClock>();
        HubConnection::Options options;
        // Time of the client only moves when a test says so; the server's runs for real.
        options.clock = m_clock.get();
        // Zero means no jitter, which makes the first reconnection delay exactly 1000 ms.
        options.random = [] { return 0.0; };
        m_hub = std::make_unique<HubConnection>(
            m_server.url(u"/hubs/client"_s), m_network,
            [this]() -> QCoro::Task<QString> {
                // Counts connection attempts as well, since each one asks for a token: tests read
                // it to tell whether a new try has begun.
                ++m_tokenRequests;
                // The member is read at the time of the call, so a test can still replace the
                // token between init() and the start.
                co_return QString(m_token);
            },
            options);
        m_hub->on(u"update"_s, [this](const QJsonArray &) { ++m_updates; });
        m_tokenRequests = 0;
    }

    void cleanup()
    {
        // The hub holds a plain pointer to the clock, so it has to go first.
        m_hub.reset();
        m_clock.reset();
    }

    void eachTransport_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::newRow("WebSockets") << TransportKind::WebSockets;
        QTest::newRow("Server-Sent Events") << TransportKind::ServerSentEvents;
        QTest::newRow("long polling") << TransportKind::LongPolling;
    }
    void eachTransport()
    {
        QFETCH(TransportKind, kind);
        // Has to precede the start, because the hub learns in the negotiation which transports are
        // offered.
        onlyTransport(kind);
        const QString failure = startFailure();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_hub->transport(), std::optional(kind));
        // A finished start is only the client's view. Events are appended once the server also
        // lists the connection as ready.
        QTRY_VERIFY_WITH_TIMEOUT(readyOn(kind), kWaitMs);

        appendEvents(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 1, kWaitMs);
        // Several events appended at once ask for one read.
        appendEvents(3);
        // m_updates is a running total: 1 after the first append, 2 and not 4 after the batch of
        // three, 3 after the append that follows the ping.
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 2, kWaitMs);

        // Our pings reach the server on the transports that use them (and do no harm).
        m_clock->advance(HubConnection::kKeepAliveMs);
        // An update arriving after the ping shows that the connection survived it.
        appendEvents(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 3, kWaitMs);

        m_hub->stop();
        // The client is disconnected as soon as stop() returns, so this is checked without
        // waiting. The server hears of it over the network and needs the wait below.
        QCOMPARE(m_hub->state(), State::Disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(connections().size(), 0, kWaitMs);
    }

    void refusedTransportsFallBack_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<TransportKind>("used");
        QTest::newRow("WebSockets refused") << 1 << TransportKind::ServerSentEvents;
        QTest::newRow("WebSockets and the event stream refused") << 2 << TransportKind::LongPolling;
    }
    void refusedTransportsFallBack()
    {
        QFETCH(int, refusals);
        QFETCH(TransportKind, used);
        // The upgrade, then the event stream, are answered 503; each try negotiates anew.
        const HttpResult fault = m_http->post(u"/_dev/faults"_s, {{u"method"_s, u"GET"_s},
                                                                  {u"path"_s, u"/hubs/client"_s},
                                                                  {u"status"_s, 503},
                                                                  {u"count"_s, refusals}});
        // The fault matches only GET, so the negotiations, which are POST requests, still get
        // through.
        QCOMPARE(fault.status, 201);
        const QString failure = startFailure();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_hub->transport(), std::optional(used));
        // One token for each negotiation: with 2 refusals, WebSockets, the event stream and long
        // polling take one each, 3 in all.
        QCOMPARE(m_tokenRequests, refusals + 1);
        QTRY_VERIFY_WITH_TIMEOUT(readyOn(used), kWaitMs);
        appendEvents(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 1, kWaitMs);
    }

    // The WebSocket is a module next to the program: a program without it reaches the hub over
    // the next transport the server offers, and says why when there is none.
    void missingWebSocketModule_data()
    {
        QTest::addColumn<bool>("othersOffered");
        QTest::newRow("the event stream is used") << true;
        QTest::newRow("nothing else offered") << false;
    }
    void missingWebSocketModule()
    {
        QFETCH(bool, othersOffered);
        const QString programFolder = orv::signalr::webSocketModuleFolder();
        // The folder is a setting of the whole process. The guard puts it back on every return,
        // including the early one of a failed check, so later tests find the module again.
        const auto restore =
            qScopeGuard([programFolder] { orv::signalr::setWebSocketModuleFolder(programFolder); });
        const QTemporaryDir empty;
        QVERIFY(empty.isValid());
        orv::signalr::setWebSocketModuleFolder(empty.path());
        if (!othersOffered)
            onlyTransport(TransportKind::WebSockets);

        const QString failure = startFailure();
        if (!othersOffered) {
            QCOMPARE(failure, u"No transport could be started. WebSockets: not available"_s);
            QCOMPARE(m_hub->state(), State::Disconnected);
            // The negotiation alone must leave no connection listed on the server.
            QCOMPARE(connections().size(), 0);
            return;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_hub->transport(), std::optional(TransportKind::ServerSentEvents));
        QTRY_VERIFY_WITH_TIMEOUT(readyOn(TransportKind::ServerSentEvents), kWaitMs);
        appendEvents(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 1, kWaitMs);
    }

    void rejectedTokenFailsTheStart()
    {
        m_token = u"not-a-token"_s;
        const auto outcome = orvtest::settle(m_hub->start());
        QCOMPARE(outcome.errorAs<HubError>()->message(),
                 u"The negotiation was answered with status 401."_s);
        // A failed first start ends here and does not go on to reconnect.
        QCOMPARE(m_hub->state(), State::Disconnected);
    }

    void reconnectsAfterTheServerCutsIt_data() { eachTransport_data(); }
    void reconnectsAfterTheServerCutsIt()
    {
        QFETCH(TransportKind, kind);
        onlyTransport(kind);
        const QString failure = startFailure();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_VERIFY_WITH_TIMEOUT(readyOn(kind), kWaitMs);
        // first() needs a non-empty list, which readyOn() has just established.
        const QString firstId =
            connections().first().toObject().value("connectionId"_L1).toString();
        // The spies have to exist before the connection is cut, or they could miss the signals.
        QSignalSpy reconnecting(m_hub.get(), &HubConnection::reconnecting);
        QSignalSpy reconnected(m_hub.get(), &HubConnection::reconnected);

        // Without a word, as a lost network would.
        QCOMPARE(m_http->post(u"/_dev/hub/drop"_s, {}).status, 204);
        QTRY_COMPARE_WITH_TIMEOUT(reconnecting.size(), 1, kWaitMs);
        QCOMPARE(m_hub->state(), State::Reconnecting);

        // The first delay is 1000 ms with zero jitter. At 999 ms the token count must still be 1,
        // so no attempt has begun; the next millisecond starts it.
        m_clock->advance(999);
        QCOMPARE(m_tokenRequests, 1);
        m_clock->advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.size(), 1, kWaitMs);
        QCOMPARE(m_hub->state(), State::Connected);
        QCOMPARE(m_tokenRequests, 2);
        // readyOn() accepts exactly one connection, so this also waits until the cut one is gone
        // from the server's list.
        QTRY_VERIFY_WITH_TIMEOUT(readyOn(kind), kWaitMs);
        // A different id shows a new connection rather than the old one resumed.
        QVERIFY(connections().first().toObject().value("connectionId"_L1).toString() != firstId);

        appendEvents(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_updates, 1, kWaitMs);
    }

    void serverCloseMessage_data()
    {
        QTest::addColumn<bool>("allowReconnect");
        QTest::newRow("final") << false;
        QTest::newRow("reconnect allowed") << true;
    }
    void serverCloseMessage()
    {
        QFETCH(bool, allowReconnect);
        const QString failure = startFailure();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QSignalSpy closed(m_hub.get(), &HubConnection::closed);
        QSignalSpy reconnecting(m_hub.get(), &HubConnection::reconnecting);
        QCOMPARE(m_http
                     ->post(u"/_dev/hub/drop"_s, {{u"close"_s, true},
                                                  {u"error"_s, u"Maintenance"_s},
                                                  {u"allowReconnect"_s, allowReconnect}})
                     .status,
                 204);
        if (!allowReconnect) {
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
            // The server's error text is handed on as the signal's first argument.
            QCOMPARE(closed.first().first().toString(), u"Maintenance"_s);
            QCOMPARE(m_hub->state(), State::Disconnected);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(reconnecting.size(), 1, kWaitMs);
        QCOMPARE(reconnecting.first().first().toString(), u"Maintenance"_s);
        // A close that allows reconnection waits the same first delay as a cut connection.
        m_clock->advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->state(), State::Connected, kWaitMs);
        // closed() is for a final end, so a connection that came back must not have emitted it.
        QCOMPARE(closed.size(), 0);
    }

private:
    // Why the start failed, or an empty text when it succeeded.
    [[nodiscard]] QString startFailure()
    {
        const auto outcome = orvtest::settle(m_hub->start());
        if (!outcome.failed())
            return {};
        const std::optional<HubError> error = outcome.errorAs<HubError>();
        // Another kind of error still gives a text, because callers take an empty one as success.
        return error ? error->message() : u"not a HubError"_s;
    }

    void onlyTransport(TransportKind kind)
    {
        // All three switches are sent, so the two other transports are turned off explicitly.
        const QJsonObject switches{{u"webSockets"_s, kind == TransportKind::WebSockets},
                                   {u"serverSentEvents"_s, kind == TransportKind::ServerSentEvents},
                                   {u"longPolling"_s, kind == TransportKind::LongPolling}};
        QCOMPARE(
            m_http->send({.method = "PUT", .path = u"/_dev/hub"_s, .body = json(switches)}).status,
            200);
    }

    [[nodiscard]] QJsonArray connections()
    {
        // A missing or differently typed value reads as an empty array.
        return m_http->get(u"/_dev/hub"_s).object().value("connections"_L1).toArray();
    }

    // The server holds exactly one connection, on `kind`, past its handshake.
    [[nodiscard]] bool readyOn(TransportKind kind)
    {
        // One snapshot is used for all the checks, so the fields belong to the same moment. Each
        // poll of a QTRY macro asks the server again.
        const QJsonArray list = connections();
        if (list.size() != 1)
            return false;
        const QJsonObject connection = list.first().toObject();
        return connection.value("transport"_L1).toString() == serverName(kind)
               && connection.value("ready"_L1).toBool()
               && connection.value("email"_L1).toString() == seeded::kCredits;
    }

    void appendEvents(int count)
    {
        // The events travel as one array in one request, which is what makes them a single append.
        // Job ids are distinct within a call, J-0 to J-2 for three, and start at J-0 again in the
        // next.
        QJsonArray events;
        for (int i = 0; i < count; ++i)
            events.append(QJsonObject{{u"email"_s, seeded::kCredits},
                                      {u"kind"_s, u"deliver"_s},
                                      {u"jobId"_s, u"J-%1"_s.arg(i)}});
        const HttpResult result =
            m_http->send({.method = "POST",
                          .path = u"/_dev/events"_s,
                          .body = QJsonDocument(events).toJson(QJsonDocument::Compact)});
        QCOMPARE(result.status, 201);
    }

    // Members are destroyed in reverse order, so the hub goes before the clock and network manager
    // it uses, and the server goes last.
    ServerProcess m_server;
    std::unique_ptr<ServerClient> m_http;
    QNetworkAccessManager m_network;
    std::unique_ptr<orv::ManualClock> m_clock;
    std::unique_ptr<HubConnection> m_hub;
    QString m_token;
    int m_tokenRequests = 0;
    int m_updates = 0;
};

// Supplies a QCoreApplication without a GUI, whose event loop the network code needs. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(HubDevServerTest)
#include "tst_hubdevserver.moc"
