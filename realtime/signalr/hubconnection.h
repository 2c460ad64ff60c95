#pragma once

#include "realtime/signalr/hubprotocol.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace orv {
class Clock;
class ClockTimer;
} // namespace orv

namespace orv::signalr {

class HubTransport;

// The client's connection to the server's SignalR hub, JSON hub protocol version 1.
//
// start() negotiates (version 1, always), then tries the transports the server offers in its
// order, negotiating again with a fresh token before each further one, and shakes hands. Once
// connected it pings after every 15 s without sending, and counts the connection as lost after
// 30 s without a byte from the server (neither on long polling, whose polls do both jobs). A lost
// connection reconnects by itself, for ever, after 1, 2, 4, 8, 16 and then every 30 s (plus up
// to 0.5 s at random), each time with a new negotiation; the delays start over only once a
// connection stayed up for kStableMs, so a hub that drops every connection at once is not
// hammered. A close message from the server that does not allow reconnection ends it for good.
// A negotiation follows at most 5 redirects; a message from the server longer than
// kMaxRecordBytes loses the connection. Only https addresses are used, or http to this
// machine. Nothing is logged.
//
// Signals: stateChanged on every change of state(); reconnecting(error) when a live connection
// was lost and reconnection begins; reconnected() when an attempt succeeded; closed(error) when
// the connection ends for good (stop(), or the server's final close message; `error` empty
// unless the server gave one). A failed start() emits no closed(): its exception says why.
//
// Server invocations go to the handlers registered with on(), matched without regard to case.
// The connection may be destroyed at any time, a running start() included (it then throws).
// UI thread only.
class HubConnection final : public QObject {
    Q_OBJECT
public:
    enum class State : quint8 { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    // The access token for one connection attempt; an empty text when there is none.
    using TokenFactory = std::function<QCoro::Task<QString>()>;
    using Handler = std::function<void(const QJsonArray &arguments)>;
    using TransportFactory = std::function<std::unique_ptr<HubTransport>(TransportKind)>;

    static constexpr int kKeepAliveMs = 15'000;
    static constexpr int kServerTimeoutMs = 30'000;
    static constexpr qint64 kStableMs = 30'000;

    struct Options {
        // Every wait of the connection (time-outs, keep-alive, reconnection delays); not owned,
        // must outlive the connection. The wall clock when null.
        Clock *clock = nullptr;
        // Uniform values in [0, 1) for the reconnection jitter; QRandomGenerator when empty.
        std::function<double()> random;
        // Makes the transports; the WebSocket, Server-Sent Events and long-polling transports
        // on the given network manager when empty.
        TransportFactory transports;
    };

    // `hub` is the hub's address (server base + "/hubs/client"). `network` must outlive the
    // connection; no cookies are sent through it.
    HubConnection(QUrl hub, QNetworkAccessManager &network, TokenFactory accessToken,
                  Options options, QObject *parent = nullptr);
    HubConnection(QUrl hub, QNetworkAccessManager &network, TokenFactory accessToken,
                  QObject *parent = nullptr);
    ~HubConnection() override;

    // Connects. Throws HubError when no transport could be started, the handshake failed or
    // timed out, stop() was called meanwhile, or the connection was not Disconnected.
    [[nodiscard]] QCoro::Task<void> start();
    // Ends the connection, or its start or reconnection, at once: Disconnected, closed() unless
    // it was Disconnected already.
    void stop();
    [[nodiscard]] State state() const { return m_state; }
    // The transport of the live connection, nothing while not connected.
    [[nodiscard]] std::optional<TransportKind> transport() const;

    void on(const QString &name, Handler handler);

Q_SIGNALS:
    void stateChanged(orv::signalr::HubConnection::State state);
    void reconnecting(const QString &error);
    void reconnected();
    void closed(const QString &error);

private:
    enum class Phase : quint8 { Idle, Opening, Opened, Handshaking, Shaken, Failed, Live };
    struct Attempt;
    struct Negotiated {
        QUrl hub;
        QString token;
        QString connectionToken;
        QList<TransportKind> transports;
    };

    [[nodiscard]] std::shared_ptr<Attempt> beginAttempt();
    [[nodiscard]] QCoro::Task<void> connectOnce(std::shared_ptr<Attempt> attempt);
    [[nodiscard]] QCoro::Task<Negotiated> negotiate(std::shared_ptr<Attempt> attempt);
    [[nodiscard]] QCoro::Task<bool> openTransport(std::shared_ptr<Attempt> attempt,
                                                  TransportKind kind, Negotiated negotiated);
    [[nodiscard]] QCoro::Task<void> handshake(std::shared_ptr<Attempt> attempt);
    QCoro::Task<void> reconnect(std::shared_ptr<Attempt> attempt);

    void transportOpened();
    void transportReceived(const QByteArray &bytes);
    void transportClosed(const QString &error);
    void failWait(const QString &error);

    void goLive();
    void processMessages();
    void dispatch(const HubMessage &message);
    void sendMessage(const QByteArray &bytes);
    void restartPingTimer();
    void restartServerTimer();
    void serverSilent();
    void lose(const QString &error);
    void closeForGood(const QString &error);
    void scheduleReconnect();
    void dropTransport();
    void setState(State state);

    QUrl m_hub;
    QNetworkAccessManager &m_network;
    TokenFactory m_accessToken;
    std::unique_ptr<Clock> m_ownClock;
    Clock *m_clock = nullptr;
    std::function<double()> m_random;
    TransportFactory m_makeTransport;
    QHash<QString, std::vector<Handler>> m_handlers;

    State m_state = State::Disconnected;
    std::shared_ptr<Attempt> m_attempt;
    HubTransport *m_transport = nullptr;
    std::optional<TransportKind> m_transportKind;
    // Counts transports dropped, so work for an old one stops when it is replaced.
    quint64 m_link = 0;
    Phase m_phase = Phase::Idle;
    QString m_failure;
    RecordBuffer m_buffer;
    int m_reconnectAttempts = 0;
    qint64 m_liveSince = 0;
    std::unique_ptr<ClockTimer> m_waitTimer;
    std::unique_ptr<ClockTimer> m_pingTimer;
    std::unique_ptr<ClockTimer> m_serverTimer;
    std::unique_ptr<ClockTimer> m_reconnectTimer;
};

} // namespace orv::signalr
