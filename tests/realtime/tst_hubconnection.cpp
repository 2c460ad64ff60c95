/*
 * Exercises a SignalR hub connection through negotiation, transport choice, handshake, keep-alive,
 * loss, reconnection and stopping. Negotiation is real HTTP against an in-process server, the
 * transports are fakes that record what the client sends, and the connection's timers run on a
 * manual clock. Tests therefore mix two kinds of waiting: advancing the clock for timeouts and
 * delays, and running the event loop for HTTP answers and queued transport signals. Rig ties these
 * parts together, and its settings have to be in place before the attempt they are meant to
 * affect, because each transport copies them when it is made.
 */
#include "core/time/manualclock.h"
#include "realtime/signalr/hubconnection.h"
#include "realtime/signalr/hubtransport.h"
#include "tests/support/settle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponse>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using orv::signalr::HubConnection;
using orv::signalr::HubError;
using orv::signalr::TransportKind;
using State = HubConnection::State;

namespace {

// SignalR's JSON protocol ends each record with the byte 0x1e, so these constants can be
// concatenated to put several messages in one frame.
const QByteArray kUpdate = "{\"type\":1,\"target\":\"update\",\"arguments\":[]}\x1e";
// Serves both ways: delivered as the server's ping, and compared byte for byte with what the
// client sends.
const QByteArray kPing = "{\"type\":6}\x1e";

// Builds a version 1 negotiation answer. The public id and the token differ on purpose: for "t1"
// the id is "public-t1", so a client that connected with the wrong one of the two would fail the
// checks on the connect URL.
QByteArray negotiation(const QString &token, const QStringList &transports)
{
    QJsonArray offered;
    for (const QString &name : transports) {
        // Server-sent events are a text stream, so this transport is offered without the binary
        // format.
        const QJsonArray formats = name == u"ServerSentEvents"_s
                                       ? QJsonArray{u"Text"_s}
                                       : QJsonArray{u"Text"_s, u"Binary"_s};
        offered.append(QJsonObject{{u"transport"_s, name}, {u"transferFormats"_s, formats}});
    }
    return QJsonDocument(QJsonObject{{u"connectionId"_s, u"public-"_s + token},
                                     {u"connectionToken"_s, token},
                                     {u"negotiateVersion"_s, 1},
                                     {u"availableTransports"_s, offered}})
        .toJson(QJsonDocument::Compact);
}

// Fallback tests rely on this order: WebSockets is tried first, then server-sent events, then long
// polling.
const QStringList kAllTransports{u"WebSockets"_s, u"ServerSentEvents"_s, u"LongPolling"_s};

// The server's negotiation endpoint, in process. Answers from `answers` in turn, then with a
// fresh connection token ("t1", "t2", ...) and every transport.
class NegotiateServer final {
public:
    // One canned reply. The status defaults to 200, so an error status has to be given explicitly.
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    // What a request looked like on arrival. A header that was not sent leaves its field empty,
    // which is how tests check for its absence.
    struct Seen {
        QByteArray method;
        QUrl url;
        QByteArray authorization;
        QByteArray cookie;
    };

    // Both paths lead to the same handler, the second one being the target of a redirect. They
    // share one answer queue and one log, so the log shows the order of requests across both.
    NegotiateServer()
    {
        for (const QString &path : {u"/hubs/client/negotiate"_s, u"/elsewhere/hub/negotiate"_s}) {
            m_http.route(path,
                         [this](const QHttpServerRequest &request) { return answer(request); });
        }
        // No port is given, so the system picks a free one, and hub() can build a usable address
        // only after this.
        m_port = m_http.listen(QHostAddress::LocalHost);
    }

    // Gives the hub's own address; the client adds "/negotiate" to the path itself.
    [[nodiscard]] QUrl hub(const QString &path = u"/hubs/client"_s) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path));
    }

    // Taken from the front, one per request, so a test queues them in the order the client will
    // ask.
    QList<Answer> answers;
    QList<Seen> seen;

private:
    // Logs the request, then replies with the next queued answer or, when none is left, with a
    // successful negotiation.
    QHttpServerResponse answer(const QHttpServerRequest &request)
    {
        Seen record{request.method() == QHttpServerRequest::Method::Post ? "POST" : "other",
                    request.url(),
                    {},
                    {}};
        // HTTP header names are case-insensitive, and the client's spelling is not what is under
        // test.
        for (const auto &[name, value] : request.headers()) {
            if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                record.authorization = value;
            if (name.compare("cookie", Qt::CaseInsensitive) == 0)
                record.cookie = value;
        }
        // Appending before the answer is built makes the token number equal the request's place in
        // the log, counting from 1. Requests served from the queue count too: after one queued
        // redirect, the second request gets "t2".
        seen.append(record);
        const Answer next =
            answers.isEmpty() ? Answer{200, negotiation(u"t%1"_s.arg(seen.size()), kAllTransports)}
                              : answers.takeFirst();
        return QHttpServerResponse("application/json", next.body,
                                   QHttpServerResponse::StatusCode(next.status));
    }

    QHttpServer m_http;
    quint16 m_port = 0;
};

// A transport the test drives: it opens (or fails to) from the event loop, answers the
// handshake as told, and records what the client sends.
// Every open(), kept by the test: refused transports are deleted soon after.
struct OpenLog {
    // Filled in step with the tokens, so the same index in both lists belongs to the same open()
    // call.
    QList<QUrl> urls;
    QStringList tokens;
    int closes = 0; // by the client
};

// Opening and the handshake answer arrive through the event loop, while deliver() and drop() emit
// directly. After the latter two, the client's reaction can be checked on the next line without
// waiting.
class FakeTransport final : public orv::signalr::HubTransport {
public:
    // No handshake answer means a server that stays silent after the request, which keeps start()
    // pending. The log is optional and not owned, so it has to outlive the transport.
    FakeTransport(TransportKind kind, bool refuse, std::optional<QByteArray> handshakeAnswer,
                  OpenLog *log = nullptr)
        : kind(kind)
        , m_refuse(refuse)
        , m_handshakeAnswer(std::move(handshakeAnswer))
        , m_log(log)
    {
    }

    // Logs the attempt before its outcome is known, so refused transports appear in the log as
    // well.
    void open(const QUrl &target, const QString &accessToken) override
    {
        url = target;
        token = accessToken;
        if (m_log) {
            m_log->urls << target;
            m_log->tokens << accessToken;
        }
        // The zero timer makes the signal arrive after open() has returned, as with a real
        // connection. Having the transport as context drops the call if the transport is deleted
        // first.
        QTimer::singleShot(0, this, [this] {
            if (m_refuse)
                Q_EMIT closed(u"refused"_s);
            else
                Q_EMIT opened();
        });
    }
    void send(const QByteArray &bytes) override
    {
        sent << bytes;
        // Only the exact handshake request triggers the answer; pings and other messages are just
        // recorded.
        if (bytes == orv::signalr::handshakeRequest() && m_handshakeAnswer)
            QTimer::singleShot(0, this, [this] { Q_EMIT received(*m_handshakeAnswer); });
    }
    // Emits no closed signal: it only records that the client closed the transport. The count in
    // the log remains readable after the transport itself is gone.
    void close() override
    {
        closedByClient = true;
        if (m_log)
            ++m_log->closes;
    }
    // Tells the client to leave out its pings and its silence timeout, which make no sense on top
    // of long polling's own requests.
    [[nodiscard]] bool keepsItselfAlive() const override
    {
        return kind == TransportKind::LongPolling;
    }

    void deliver(const QByteArray &bytes) { Q_EMIT received(bytes); }
    void drop(const QString &error) { Q_EMIT closed(error); }
    // Counts whole sends that equal the message; a message sent as part of a larger block would
    // not be found.
    [[nodiscard]] int count(const QByteArray &message) const { return int(sent.count(message)); }

    const TransportKind kind;
    QUrl url;
    QString token;
    QByteArrayList sent;
    bool closedByClient = false;

private:
    bool m_refuse;
    std::optional<QByteArray> m_handshakeAnswer;
    OpenLog *m_log;
};

// A hub connection on a manual clock, with fake transports and the in-process negotiation.
struct Rig {
    // Without an address the connection goes to the in-process server. Tests of refused addresses
    // pass their own.
    explicit Rig(std::optional<QUrl> hubUrl = std::nullopt)
    {
        HubConnection::Options options;
        options.clock = &clock;
        // Read anew on each call, so a test can change the jitter between two reconnections.
        options.random = [this] { return random; };
        options.transports = [this](TransportKind kind) {
            // The refusal and the handshake answer are fixed here, when the transport is made.
            // Changing them later affects only transports made afterwards.
            auto transport = std::make_unique<FakeTransport>(kind, refused.contains(kind),
                                                             handshakeAnswer, &opens);
            // The connection owns the transport. The list keeps guarded pointers that turn null on
            // deletion, yet its length still tells how many transports were made.
            made << transport.get();
            return std::unique_ptr<orv::signalr::HubTransport>(std::move(transport));
        };
        hub = std::make_unique<HubConnection>(
            hubUrl.value_or(server.hub()), network,
            [this]() -> QCoro::Task<QString> {
                // Counting the requests for a token makes each token distinct and also gives tests
                // a measure of how many attempts were begun, without waiting for the network.
                ++tokens;
                co_return u"token-%1"_s.arg(tokens);
            },
            options);
        hub->on(u"update"_s, [this](const QJsonArray &) { ++updates; });
    }

    // The transport made last, not necessarily an open one. It is null before the first is made
    // and once the last has been deleted.
    [[nodiscard]] FakeTransport *live() const { return made.isEmpty() ? nullptr : made.last(); }

    // Runs the event loop until start() has finished. It cannot be used where start() waits for
    // the manual clock, since nothing advances it here.
    bool start()
    {
        const auto outcome = orvtest::settle(hub->start());
        return !outcome.failed();
    }

    // Lets the transport's queued events (handshake answer, opened) run.
    static void settleEvents() { QCoreApplication::processEvents(); }

    orv::ManualClock clock;
    NegotiateServer server;
    QNetworkAccessManager network;
    QSet<TransportKind> refused;
    // An empty object is a successful handshake answer; reset this to let the server stay silent.
    std::optional<QByteArray> handshakeAnswer = QByteArray("{}\x1e");
    // Zero means no jitter, so that reconnection delays are exactly 1000, 2000, 4000 ms and so on.
    double random = 0.0;
    QList<QPointer<FakeTransport>> made;
    OpenLog opens;
    int tokens = 0;
    int updates = 0;
    // Declared last so that it is destroyed first: the connection uses the clock and the network
    // above, and its callbacks and transports refer to the other members.
    std::unique_ptr<HubConnection> hub;
};

// Keeps the live connection up for as long as it takes to count as stable, the server pinging.
void stayUp(Rig &rig)
{
    // The ping between the two halves restarts the 30 s silence limit, so only half of the stable
    // time has to fit into it at once.
    rig.clock.advance(HubConnection::kStableMs / 2);
    rig.live()->deliver(kPing);
    rig.clock.advance(HubConnection::kStableMs / 2);
}

// Returns the message of a failed start. The result is empty both on success and on an error of
// another type, so comparing it with a message proves that a HubError was raised.
QString startError(HubConnection &hub)
{
    const auto outcome = orvtest::settle(hub.start());
    const std::optional<HubError> error = outcome.errorAs<HubError>();
    return error ? error->message() : QString();
}

} // namespace

class HubConnectionTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void negotiatesWithTheTokenAndNoCookies()
    {
        Rig rig;
        // A cookie the server set earlier must not travel with the hub's requests.
        auto *jar = new QNetworkCookieJar(&rig.network);
        rig.network.setCookieJar(jar);
        // Set for the hub's own address, so that a request with the default cookie handling would
        // carry it and the check below can fail.
        jar->setCookiesFromUrl({QNetworkCookie("session", "secret")}, rig.server.hub());

        QVERIFY(rig.start());
        QCOMPARE(rig.server.seen.size(), 1);
        const NegotiateServer::Seen &request = rig.server.seen.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url.path(), u"/hubs/client/negotiate"_s);
        QCOMPARE(request.url.query(), u"negotiateVersion=1"_s);
        QCOMPARE(request.authorization, QByteArray("Bearer token-1"));
        QCOMPARE(request.cookie, QByteArray());

        // The first offered transport, on the connect URL with the connection token.
        QCOMPARE(rig.made.size(), 1);
        QCOMPARE(rig.live()->kind, TransportKind::WebSockets);
        QCOMPARE(rig.live()->url.path(), u"/hubs/client"_s);
        // The id in the connect URL is the connection token; the public id would show up as
        // "public-t1".
        QCOMPARE(rig.live()->url.query(), u"id=t1"_s);
        QCOMPARE(rig.live()->token, u"token-1"_s);
        QCOMPARE(rig.hub->state(), State::Connected);
        QCOMPARE(rig.hub->transport(), std::optional(TransportKind::WebSockets));
    }

    // An empty token has to leave the header out altogether rather than send a bare "Bearer".
    void emptyTokenSendsNoAuthorization()
    {
        Rig rig;
        // Replaces the rig's connection before it was started, because the token callback can only
        // be given on construction. The transport factory still fills the rig's list so that
        // live() works.
        rig.hub = std::make_unique<HubConnection>(
            rig.server.hub(), rig.network, []() -> QCoro::Task<QString> { co_return QString(); },
            HubConnection::Options{
                &rig.clock, {}, [&rig](TransportKind kind) {
                    auto t = std::make_unique<FakeTransport>(kind, false, QByteArray("{}\x1e"));
                    rig.made << t.get();
                    return std::unique_ptr<orv::signalr::HubTransport>(std::move(t));
                }});
        QVERIFY(rig.start());
        QCOMPARE(rig.server.seen.first().authorization, QByteArray());
        QCOMPARE(rig.live()->token, QString());
    }

    // A redirect answer names another hub address and a token for it. The client negotiates again
    // there, and that token replaces its own both for the second negotiation and for the
    // transport.
    void redirectIsFollowedWithItsToken()
    {
        Rig rig;
        const QUrl elsewhere = rig.server.hub(u"/elsewhere/hub"_s);
        rig.server.answers << NegotiateServer::Answer{
            200, QJsonDocument(QJsonObject{{u"url"_s, elsewhere.toString()},
                                           {u"accessToken"_s, u"redirected"_s}})
                     .toJson()};
        QVERIFY(rig.start());
        QCOMPARE(rig.server.seen.size(), 2);
        QCOMPARE(rig.server.seen[1].url.path(), u"/elsewhere/hub/negotiate"_s);
        QCOMPARE(rig.server.seen[1].authorization, QByteArray("Bearer redirected"));
        QCOMPARE(rig.live()->url.path(), u"/elsewhere/hub"_s);
        QCOMPARE(rig.live()->token, u"redirected"_s);
    }

    // Covers failures in the order a client meets them: the HTTP status, the JSON, its error
    // field, and finally the offered transports.
    void failedNegotiationsTryNoTransport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("error field")
            << 200 << QByteArray("{\"error\":\"Not allowed.\"}") << u"Not allowed."_s;
        QTest::newRow("server error") << 503 << QByteArray("{\"code\":\"unavailable\"}")
                                      << u"The negotiation was answered with status 503."_s;
        QTest::newRow("refused token")
            << 401 << QByteArray() << u"The negotiation was answered with status 401."_s;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << u"The negotiation answer is not a JSON object."_s;
        // The transport itself is known, but it offers only binary, and the JSON protocol needs
        // text.
        QTest::newRow("nothing that carries text")
            << 200
            << QByteArray(
                   "{\"connectionToken\":\"t\",\"negotiateVersion\":1,\"availableTransports\":[{"
                   "\"transport\":\"WebSockets\",\"transferFormats\":[\"Binary\"]}]}")
            << u"The server offers no transport that carries text."_s;
    }
    void failedNegotiationsTryNoTransport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Rig rig;
        rig.server.answers << NegotiateServer::Answer{status, body};
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);
        QCOMPARE(startError(*rig.hub), error);
        QVERIFY(rig.made.isEmpty());
        QCOMPARE(rig.hub->state(), State::Disconnected);
        // A start that fails is reported through its task alone; the closed signal is not emitted
        // as well.
        QCOMPARE(closed.size(), 0);
    }

    void onlySecureOrLocalAddresses_data()
    {
        QTest::addColumn<QUrl>("hub");
        QTest::newRow("plain http elsewhere") << QUrl(u"http://hub.example/hubs/client"_s);
        // On the local machine but with another scheme, which shows that a local host alone is not
        // enough.
        QTest::newRow("not http at all") << QUrl(u"ftp://127.0.0.1/hubs/client"_s);
        // The empty address marks the case where the connection starts at the local server and is
        // then redirected to a refused address.
        QTest::newRow("redirect to plain http elsewhere") << QUrl();
    }
    void onlySecureOrLocalAddresses()
    {
        QFETCH(QUrl, hub);
        Rig rig(hub.isEmpty() ? std::nullopt : std::optional(hub));
        if (hub.isEmpty()) {
            rig.server.answers << NegotiateServer::Answer{
                200, "{\"url\":\"http://hub.example/hubs/client\"}"};
        }
        QCOMPARE(startError(*rig.hub), u"The hub address is neither https nor on this machine."_s);
        // A bad starting address is refused before anything is sent. With the redirect, the one
        // request seen is the one that was answered with it.
        QCOMPARE(rig.server.seen.size(), hub.isEmpty() ? 1 : 0);
        QVERIFY(rig.made.isEmpty());
    }

    void fallsBackWithAFreshNegotiation_data()
    {
        QTest::addColumn<QList<TransportKind>>("refused");
        QTest::addColumn<TransportKind>("used");
        QTest::addColumn<int>("negotiations");
        QTest::newRow("WebSockets refused")
            << QList{TransportKind::WebSockets} << TransportKind::ServerSentEvents << 2;
        QTest::newRow("WebSockets and SSE refused")
            << QList{TransportKind::WebSockets, TransportKind::ServerSentEvents}
            << TransportKind::LongPolling << 3;
    }
    // Each transport tried costs a full new round: a new access token, a new negotiation and a new
    // connection token. With two refused, the third transport opens with "id=t3" and "token-3".
    void fallsBackWithAFreshNegotiation()
    {
        QFETCH(QList<TransportKind>, refused);
        QFETCH(TransportKind, used);
        QFETCH(int, negotiations);
        Rig rig;
        rig.refused = QSet<TransportKind>(refused.begin(), refused.end());
        QVERIFY(rig.start());
        QCOMPARE(rig.hub->transport(), std::optional(used));
        QCOMPARE(rig.server.seen.size(), negotiations);
        QCOMPARE(rig.tokens, negotiations);
        // Each transport was given the id of its own negotiation.
        QCOMPARE(rig.opens.urls.size(), negotiations);
        // Checked through the log, because the refused transports may already have been deleted.
        for (int i = 0; i < negotiations; ++i) {
            QCOMPARE(rig.opens.urls[i].query(), u"id=t%1"_s.arg(i + 1));
            QCOMPARE(rig.opens.tokens[i], u"token-%1"_s.arg(i + 1));
        }
        QCOMPARE(rig.live()->token, u"token-%1"_s.arg(negotiations));
    }

    void noTransportStarts()
    {
        Rig rig;
        rig.refused = {TransportKind::WebSockets, TransportKind::ServerSentEvents,
                       TransportKind::LongPolling};
        QSignalSpy states(rig.hub.get(), &HubConnection::stateChanged);
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);
        const QString error = startError(*rig.hub);
        QVERIFY2(error.startsWith(u"No transport could be started."_s), qPrintable(error));
        // One entry for each kind of transport; the entries stay in the list even after the
        // transports are deleted.
        QCOMPARE(rig.made.size(), 3);
        QCOMPARE(rig.hub->state(), State::Disconnected);
        QCOMPARE(states.size(), 2); // Connecting, Disconnected
        QCOMPARE(closed.size(), 0);
        // A failed first start is not retried by the connection itself.
        rig.clock.advance(120'000);
        QCOMPARE(rig.tokens, 3);
    }

    // The server may put hub messages right behind the handshake answer. What follows the first
    // 0x1e must be handled as messages and not thrown away with the answer.
    void handshakeAnswerSharesItsFrame()
    {
        Rig rig;
        rig.handshakeAnswer = "{}\x1e" + kUpdate;
        QVERIFY(rig.start());
        QCOMPARE(rig.updates, 1);
        const QByteArrayList sent = rig.live()->sent;
        // The handshake request has to come first, and the first ping follows once it is answered.
        // value() yields an empty array if a send is missing, so the comparison fails instead of
        // asserting.
        QCOMPARE(sent.value(0), orv::signalr::handshakeRequest());
        QCOMPARE(sent.value(1), kPing);
    }

    void handshakeFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << QByteArray("{\"error\":\"Protocol 'json' not supported.\"}\x1e")
                                 << u"The handshake failed: Protocol 'json' not supported."_s;
        // A ping is a readable record, but its "type" field marks it as a hub message, which may
        // not come before the handshake answer.
        QTest::newRow("message instead of an answer")
            << kPing << u"The handshake failed: Expected a handshake answer, got a hub message."_s;
    }
    void handshakeFails()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        Rig rig;
        rig.handshakeAnswer = answer;
        QCOMPARE(startError(*rig.hub), error);
        QCOMPARE(rig.made.size(), 1); // a failed handshake is not a reason to try another
        QCOMPARE(rig.opens.closes, 1);
        QCOMPARE(rig.hub->state(), State::Disconnected);
    }

    void handshakeTimesOut()
    {
        Rig rig;
        rig.handshakeAnswer.reset();
        // The task is kept and not settled here, since it can finish only when the clock is
        // advanced below.
        auto task = rig.hub->start();
        // The request must be out before the clock moves, otherwise the time would pass before the
        // wait for an answer has begun.
        QTRY_VERIFY(rig.live() && rig.live()->count(orv::signalr::handshakeRequest()) == 1);
        // A partial answer is something from the server: the wait starts again.
        rig.clock.advance(20'000);
        rig.live()->deliver("{");
        // The piece at 20 000 ms moves the deadline from 30 000 to 50 000 ms. This step ends at 49
        // 999 ms, and the next millisecond ends the attempt.
        rig.clock.advance(29'999);
        QCOMPARE(rig.hub->state(), State::Connecting);
        rig.clock.advance(1);
        const auto outcome = orvtest::settle(std::move(task));
        QCOMPARE(outcome.errorAs<HubError>()->message(),
                 u"The handshake failed: The server sent nothing for 30 s."_s);
        QCOMPARE(rig.hub->state(), State::Disconnected);
    }

    void keepAlive()
    {
        Rig rig;
        QVERIFY(rig.start());
        FakeTransport *transport = rig.live();
        QCOMPARE(transport->count(kPing), 1); // right after the handshake

        // The ping interval is 15 s, tested one millisecond on either side.
        rig.clock.advance(14'999);
        QCOMPARE(transport->count(kPing), 1);
        rig.clock.advance(1);
        QCOMPARE(transport->count(kPing), 2);

        // Anything we send postpones the next ping: here the answer to a call with an id.
        rig.clock.advance(10'000);
        // Delivered at 25 000 ms, this also restarts the 30 s silence limit, which would otherwise
        // end the connection at 30 000 ms, before the last ping is checked.
        transport->deliver(
            "{\"type\":1,\"target\":\"update\",\"arguments\":[],\"invocationId\":\"4\"}\x1e");
        QCOMPARE(transport->sent.last(), orv::signalr::noResultCompletion(u"4"_s));
        // Without the answer sent at 25 000 ms the third ping would go out at 30 000 ms. It is now
        // due at 40 000 ms, and this step ends one millisecond earlier.
        rig.clock.advance(14'999);
        QCOMPARE(transport->count(kPing), 2);
        rig.clock.advance(1);
        QCOMPARE(transport->count(kPing), 3);
    }

    void serverSilenceLosesTheConnection()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy reconnecting(rig.hub.get(), &HubConnection::reconnecting);
        rig.clock.advance(20'000);
        rig.live()->deliver(kPing); // the server's own keep-alive
        rig.clock.advance(29'999);
        QCOMPARE(rig.hub->state(), State::Connected);
        // The server was last heard at 20 000 ms, so its silence runs out at 50 000 ms. The
        // client's own pings in between do not extend it.
        rig.clock.advance(1);
        QCOMPARE(rig.hub->state(), State::Reconnecting);
        QCOMPARE(reconnecting.size(), 1);
        QCOMPARE(reconnecting.first().first().toString(), u"The server sent nothing for 30 s."_s);
        QCOMPARE(rig.opens.closes, 1);
    }

    void longPollingNeitherPingsNorTimesOut()
    {
        Rig rig;
        rig.refused = {TransportKind::WebSockets, TransportKind::ServerSentEvents};
        QVERIFY(rig.start());
        QCOMPARE(rig.hub->transport(), std::optional(TransportKind::LongPolling));
        // Four times the silence limit and eight ping intervals, with nothing coming from the
        // server.
        rig.clock.advance(120'000);
        QCOMPARE(rig.live()->count(kPing), 0);
        QCOMPARE(rig.hub->state(), State::Connected);
    }

    void invocationsMatchWithoutCase_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("updates");
        QTest::newRow("as registered") << u"update"_s << 1;
        QTest::newRow("upper case") << u"UPDATE"_s << 1;
        QTest::newRow("mixed case") << u"uPdAtE"_s << 1;
        QTest::newRow("another name") << u"updated"_s << 0;
    }
    void invocationsMatchWithoutCase()
    {
        QFETCH(QString, target);
        QFETCH(int, updates);
        Rig rig;
        QJsonArray seenArguments;
        // Registered besides the rig's own "update" handler. The two names differ only in case, so
        // one invocation has to reach both.
        rig.hub->on(u"Update"_s, [&](const QJsonArray &arguments) { seenArguments = arguments; });
        QVERIFY(rig.start());
        const QJsonObject message{
            {u"type"_s, 1}, {u"target"_s, target}, {u"arguments"_s, QJsonArray{1, u"x"_s}}};
        rig.live()->deliver(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\x1e');
        QCOMPARE(rig.updates, updates);
        // A message for an unknown target runs neither handler and leaves the connection up.
        const QJsonArray expected = updates ? QJsonArray{1, u"x"_s} : QJsonArray();
        QCOMPARE(seenArguments, expected);
        QCOMPARE(rig.hub->state(), State::Connected);
    }

    void reconnectsWithGrowingDelays()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy reconnected(rig.hub.get(), &HubConnection::reconnected);
        rig.random = 0.999999; // the largest jitter: 500 ms
        // Every reconnection attempt fails at its negotiation.
        for (int i = 0; i < 7; ++i)
            rig.server.answers << NegotiateServer::Answer{503, {}};
        rig.live()->drop(u"network gone"_s);
        QCOMPARE(rig.hub->state(), State::Reconnecting);

        // The delay doubles from 1000 ms and is capped at 30 000 ms, and the jitter is added after
        // the cap. The sixth step would be 32 000 ms, so it becomes 30 000 + 500 = 30 500 ms, and
        // so does the seventh.
        const QList<int> delays{1500, 2500, 4500, 8500, 16500, 30500, 30500};
        int tokens = rig.tokens;
        for (const int delay : delays) {
            rig.clock.advance(delay - 1);
            QCOMPARE(rig.tokens, tokens);
            rig.clock.advance(1);
            QCOMPARE(rig.tokens, ++tokens); // the attempt asks for a fresh token at once
            // The request travels over a real socket, so the manual clock cannot bring it about;
            // the event loop has to run.
            QTRY_COMPARE(rig.server.seen.size(), tokens);
            // Advancing the clock before the failed attempt has set its next timer would lose that
            // time and shift the later checks.
            QTRY_COMPARE(rig.clock.pendingTimers(), 1); // failed: the next delay is waiting
            QCOMPARE(rig.hub->state(), State::Reconnecting);
        }

        // The next attempt gets through: connected again, with a new connection.
        rig.clock.advance(30'500);
        QTRY_COMPARE(rig.hub->state(), State::Connected);
        QCOMPARE(reconnected.size(), 1);
        // The first start and seven failed attempts make eight requests, so this connection has
        // the token "t9".
        QCOMPARE(rig.live()->url.query(), u"id=t%1"_s.arg(rig.server.seen.size()));

        // Lost again later: the schedule starts over at one second.
        rig.random = 0.0;
        // Only a connection that has lasted resets the schedule; being connected again is not
        // enough, as the next test shows.
        stayUp(rig);
        rig.live()->drop(QString());
        tokens = rig.tokens;
        rig.clock.advance(999);
        QCOMPARE(rig.tokens, tokens);
        rig.clock.advance(1);
        QCOMPARE(rig.tokens, tokens + 1);
        QTRY_COMPARE(reconnected.size(), 2);
    }

    // A hub that takes the handshake and drops the connection at once: every attempt
    // "succeeds", yet the delays grow as if it failed, until a connection stays up a while.
    void droppedAtOnceKeepsBackingOff()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy reconnected(rig.hub.get(), &HubConnection::reconnected);
        const QList<int> delays{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (qsizetype i = 0; i < delays.size(); ++i) {
            // Each reconnection makes a new transport, so it has to be looked up again in every
            // round.
            rig.live()->drop(u"closed at once"_s);
            QCOMPARE(rig.hub->state(), State::Reconnecting);
            const int tokens = rig.tokens;
            rig.clock.advance(delays[i] - 1);
            QCOMPARE(rig.tokens, tokens);
            rig.clock.advance(1);
            QCOMPARE(rig.tokens, tokens + 1);
            // The attempt must have succeeded before the next drop, or there would be no live
            // connection to lose.
            QTRY_COMPARE(reconnected.size(), i + 1);
        }

        stayUp(rig);
        rig.live()->drop(u"later"_s);
        const int tokens = rig.tokens;
        rig.clock.advance(999);
        QCOMPARE(rig.tokens, tokens);
        rig.clock.advance(1);
        QCOMPARE(rig.tokens, tokens + 1);
    }

    // Redirects are followed a few times only: a hub that sends us to itself is given up on.
    void redirectsAreCapped_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<bool>("connects");
        // Five redirects take six requests, the sixth of which gets a normal answer. With six
        // queued, the sixth answer is again a redirect and the client gives up.
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
        QTest::newRow("to itself for ever") << 100 << false;
    }
    void redirectsAreCapped()
    {
        QFETCH(int, redirects);
        QFETCH(bool, connects);
        Rig rig;
        for (int i = 0; i < redirects; ++i) {
            rig.server.answers << NegotiateServer::Answer{
                200, QJsonDocument(QJsonObject{{u"url"_s, rig.server.hub().toString()}}).toJson()};
        }
        if (connects) {
            QVERIFY(rig.start());
            QCOMPARE(rig.server.seen.size(), redirects + 1);
        } else {
            QCOMPARE(startError(*rig.hub), u"The negotiation was redirected too many times."_s);
            // Six requests whether 6 or 100 redirects are queued: the limit stops the client, not
            // the end of the queue.
            QCOMPARE(rig.server.seen.size(), 6);
            QVERIFY(rig.made.isEmpty());
        }
    }

    // A message without end costs at most the record limit: the connection is lost (or its
    // start fails) instead of gathering bytes for ever.
    void endlessMessageLosesTheConnection_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live connection") << true;
        QTest::newRow("during the handshake") << false;
    }
    void endlessMessageLosesTheConnection()
    {
        QFETCH(bool, live);
        Rig rig;
        // Contains no 0x1e, so the client can only gather the pieces as one unfinished record.
        const QByteArray piece(64 * 1024, 'x');
        const QString error = u"The server sent a message larger than 1 MiB."_s;
        if (live) {
            QVERIFY(rig.start());
            QSignalSpy reconnecting(rig.hub.get(), &HubConnection::reconnecting);
            const QPointer<FakeTransport> transport = rig.live();
            qsizetype sent = 0;
            // The client may close or delete the transport while deliver() runs, and the guarded
            // pointer covers both.
            while (transport && !transport->closedByClient) {
                transport->deliver(piece);
                sent += piece.size();
                // The limit may be overshot by one piece at most. The check also keeps the loop
                // from running for ever if the client did not react.
                QVERIFY(sent <= orv::signalr::kMaxRecordBytes + piece.size());
            }
            QCOMPARE(reconnecting.size(), 1);
            QCOMPARE(reconnecting.first().first().toString(), error);
        } else {
            // One byte over the limit and without an end, in a single block: the limit applies
            // before the handshake is answered too.
            rig.handshakeAnswer = QByteArray(orv::signalr::kMaxRecordBytes + 1, ' ');
            QCOMPARE(startError(*rig.hub), u"The handshake failed: "_s + error);
        }
    }

    void reconnectionSignals()
    {
        Rig rig;
        QVERIFY(rig.start());
        QList<State> states;
        connect(rig.hub.get(), &HubConnection::stateChanged, this,
                [&](State state) { states << state; });
        QSignalSpy reconnecting(rig.hub.get(), &HubConnection::reconnecting);
        QSignalSpy reconnected(rig.hub.get(), &HubConnection::reconnected);
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);

        // A close message that allows reconnecting counts as a lost connection, with the server's
        // error as the reason.
        rig.live()->deliver("{\"type\":7,\"error\":\"Restarting\",\"allowReconnect\":true}\x1e");
        QCOMPARE(reconnecting.size(), 1);
        QCOMPARE(reconnecting.first().first().toString(), u"Restarting"_s);
        rig.clock.advance(1000);
        QTRY_COMPARE(reconnected.size(), 1);
        // Reconnecting goes directly to Connected; Connecting is passed through only on a first
        // start.
        QCOMPARE(states, (QList{State::Reconnecting, State::Connected}));
        QCOMPARE(closed.size(), 0);
        QCOMPARE(rig.live()->count(kPing), 1); // the new connection pings at once too
    }

    void closeWithoutReconnectEndsForGood_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("error");
        // Leaving out "allowReconnect" means the same as false.
        QTest::newRow("plain") << QByteArray("{\"type\":7}\x1e") << QString();
        QTest::newRow("with error")
            << QByteArray("{\"type\":7,\"error\":\"Connection closed with an error.\"}\x1e")
            << u"Connection closed with an error."_s;
        QTest::newRow("reconnect refused")
            << QByteArray("{\"type\":7,\"error\":\"Bye\",\"allowReconnect\":false}\x1e")
            << u"Bye"_s;
    }
    void closeWithoutReconnectEndsForGood()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);
        QSignalSpy reconnecting(rig.hub.get(), &HubConnection::reconnecting);
        // An update queued before the close in the same frame still arrives.
        rig.live()->deliver(kUpdate + message + kUpdate);
        // The frame holds an update on each side of the close message: the first is handled, the
        // second is dropped.
        QCOMPARE(rig.updates, 1);
        QCOMPARE(rig.hub->state(), State::Disconnected);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toString(), error);
        QCOMPARE(reconnecting.size(), 0);
        // Twice the longest base delay, so a scheduled reconnection would have asked for a second
        // token by now.
        rig.clock.advance(60'000);
        QCOMPARE(rig.tokens, 1);
    }

    void unreadableMessageLosesTheConnection()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy reconnecting(rig.hub.get(), &HubConnection::reconnecting);
        // The record has no type and cannot be read. The valid update behind it in the same frame
        // must not be handled any more.
        rig.live()->deliver("{\"target\":\"update\"}\x1e" + kUpdate);
        QCOMPARE(reconnecting.size(), 1);
        QCOMPARE(rig.updates, 0);
    }

    void stopDuringReconnectDelay()
    {
        Rig rig;
        QVERIFY(rig.start());
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);
        rig.live()->drop(u"gone"_s);
        QCOMPARE(rig.hub->state(), State::Reconnecting);
        rig.hub->stop();
        QCOMPARE(rig.hub->state(), State::Disconnected);
        QCOMPARE(closed.size(), 1);
        // Long enough for the abandoned reconnection to have fired, had stop() left its timer
        // running.
        rig.clock.advance(60'000);
        QCOMPARE(rig.tokens, 1);
    }

    void stopDuringStart()
    {
        Rig rig;
        rig.handshakeAnswer.reset();
        QSignalSpy closed(rig.hub.get(), &HubConnection::closed);
        auto task = rig.hub->start();
        QTRY_VERIFY(rig.live() && !rig.live()->sent.isEmpty());
        rig.hub->stop();
        QCOMPARE(rig.hub->state(), State::Disconnected);
        // Unlike a start that fails by itself, stopping a pending one does emit closed, and it
        // ends the waiting task with an error too.
        QCOMPARE(closed.size(), 1);
        const auto outcome = orvtest::settle(std::move(task));
        QCOMPARE(outcome.errorAs<HubError>()->message(), u"The connection was stopped."_s);
        QCOMPARE(rig.opens.closes, 1);

        // Stopped connections start again.
        rig.handshakeAnswer = QByteArray("{}\x1e");
        QVERIFY(rig.start());
    }

    void stopTellsTheServer()
    {
        Rig rig;
        QVERIFY(rig.start());
        const QPointer<FakeTransport> transport = rig.live();
        rig.hub->stop();
        // Checked directly after stop(), with no event loop run in between: the close message is
        // the last thing sent, and the transport has been closed.
        QCOMPARE(transport->sent.last(), QByteArray("{\"type\":7}\x1e"));
        QVERIFY(transport->closedByClient);
        QCOMPARE(rig.hub->transport(), std::nullopt);
    }

    void destroyedWhileStarting_data()
    {
        QTest::addColumn<bool>("duringNegotiation");
        QTest::newRow("during negotiation") << true;
        QTest::newRow("during handshake") << false;
    }
    void destroyedWhileStarting()
    {
        QFETCH(bool, duringNegotiation);
        // Held by pointer so that the connection can be destroyed first and the rest of the rig
        // later, with the task outliving the connection.
        auto rig = std::make_unique<Rig>();
        rig->handshakeAnswer.reset();
        auto task = rig->hub->start();
        // In the negotiation case the connection is destroyed before the event loop has run, so no
        // answer can have arrived yet.
        if (!duringNegotiation)
            QTRY_VERIFY(rig->live() && !rig->live()->sent.isEmpty());
        rig->hub.reset();
        // The task must still finish, with an error, although its connection is gone; otherwise a
        // caller would wait for ever.
        const auto outcome = orvtest::settle(std::move(task));
        QCOMPARE(outcome.errorAs<HubError>()->message(), u"The connection was stopped."_s);
        rig.reset();
        QCoreApplication::processEvents(); // whatever was left queued must find nothing freed
    }

    // The second start fails on its own and leaves the running connection untouched.
    void startTwiceIsRefused()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(startError(*rig.hub), u"The connection is not disconnected."_s);
        QCOMPARE(rig.hub->state(), State::Connected);
    }
};

// Runs with a core application only: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(HubConnectionTest)
#include "tst_hubconnection.moc"
