#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
class QTcpSocket;
class QWebSocket;
QT_END_NAMESPACE

namespace orvdev {

enum class HubTransport { None, WebSockets, ServerSentEvents, LongPolling };

[[nodiscard]] QString transportName(HubTransport transport);

// One negotiated hub connection of one account: the transport that carries it, the JSON hub
// protocol on top (handshake, pings, timeouts, close) and the messages waiting for a long poll.
//
// Lives on the event loop's thread. It never deletes itself: when it ends (the client left, a
// timeout, a close) it calls `onEnded` once, and its owner removes it (with deleteLater, since
// that may happen inside one of its own signal handlers). Nothing is sent after the end.
class HubConnection final : public QObject {
public:
    using ResponderPtr = std::shared_ptr<QHttpServerResponder>;

    struct Timing {
        int keepAliveMs = 15000; // ping after this long without sending
        int timeoutMs = 30000;   // close after this long without hearing from the client
        int handshakeMs = 15000; // close when no handshake arrived by then
        int pollMs = 90000;      // answer a held long poll empty after this long
    };

    HubConnection(QString id, QString token, qint64 accountId, const Timing &timing,
                  QObject *parent = nullptr);
    ~HubConnection() override;

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] const QString &token() const { return m_token; }
    [[nodiscard]] qint64 accountId() const { return m_accountId; }
    [[nodiscard]] HubTransport transport() const { return m_transport; }
    // The handshake succeeded and the connection has not started closing.
    [[nodiscard]] bool isReady() const { return m_state == State::Ready; }
    // A long poll is being held open.
    [[nodiscard]] bool isPolling() const
    {
        return m_transport == HubTransport::LongPolling && m_stream != nullptr;
    }
    // Handshaking or ready: not closing or ended.
    [[nodiscard]] bool isLive() const
    {
        return m_state == State::Handshaking || m_state == State::Ready;
    }

    std::function<void()> onEnded;

    // Claims the connection for a transport; false when one already claimed it.
    bool claim(HubTransport transport);
    // The WebSocket of a claimed WebSockets connection; the connection takes ownership.
    void attachWebSocket(QWebSocket *socket);
    // Starts the event stream on the request's responder.
    void attachEventStream(ResponderPtr responder);
    // A long poll: answered at once the first time, later when messages are queued, the poll
    // time is up, or the connection ends.
    void poll(ResponderPtr responder);
    // Bytes the client sent by POST (event stream and long polling).
    void receive(const QByteArray &bytes);
    // DELETE by a long-polling client: the open poll answers 204 and the connection ends.
    void stopPolling();

    void sendUpdate();
    // Sends the close message, then ends the transport normally.
    void close(const std::optional<QString> &error, bool allowReconnect);
    // Cuts the transport without a word, as a network failure would.
    void abort();

private:
    enum class State { Waiting, Handshaking, Ready, Closing, Ended };

    void handleMessage(const QByteArray &message);
    void handleHandshake(const QByteArray &message);
    void protocolError(const QString &error);
    void send(const QByteArray &message);
    void answerPoll(int status);
    void endTransport();
    void end();

    QString m_id;
    QString m_token;
    qint64 m_accountId;
    HubTransport m_transport = HubTransport::None;
    State m_state = State::Waiting;
    QByteArray m_inbox;

    QPointer<QWebSocket> m_webSocket;
    ResponderPtr m_stream; // event stream, or the held long poll
    QPointer<QTcpSocket> m_streamSocket;
    QByteArray m_queue; // long polling: messages waiting for the next poll
    bool m_polled = false;

    QTimer m_unclaimed;     // negotiated but never taken up by a transport
    QTimer m_handshake;     // no handshake in time
    QTimer m_clientTimeout; // nothing heard from the client
    QTimer m_keepAlive;     // nothing sent: ping
    QTimer m_pollHold;      // the held poll is answered empty
    QTimer m_noPoll;        // long polling client stopped polling
};

} // namespace orvdev
