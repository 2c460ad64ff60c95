#include "realtime/signalr/hubconnection.h"

#include "core/api/replyhelpers.h"
#include "core/api/replylimits.h"
#include "core/async/latch.h"
#include "core/net/addressrule.h"
#include "core/time/clock.h"
#include "realtime/signalr/hubposter.h"
#include "realtime/signalr/longpollingtransport.h"
#include "realtime/signalr/ssetransport.h"
#include "realtime/signalr/websockettransport.h"

#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace Qt::StringLiterals;

namespace orv::signalr {

namespace {

// A server that keeps redirecting is broken; stop following it. Real deployments redirect once
// (to a hosted hub), so a handful is plenty.
constexpr int kMaxRedirects = 5;

QString nameOf(TransportKind kind)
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

// One try at a connection: negotiation, transport, handshake. stop() and the destructor cancel
// it; the coroutine then resumes, sees `cancelled` and leaves without touching the connection,
// which may be gone by then.
struct HubConnection::Attempt {
    bool cancelled = false;
    // The wait in progress; opening it ends the wait early.
    Latch wake;
    QPointer<QNetworkReply> reply;

    void cancel()
    {
        cancelled = true;
        if (reply)
            reply->abort();
        wake.open();
    }
    void throwIfCancelled() const
    {
        if (cancelled)
            throw HubError(u"The connection was stopped."_s);
    }
};

HubConnection::HubConnection(QUrl hub, QNetworkAccessManager &network, TokenFactory accessToken,
                             Options options, QObject *parent)
    : QObject(parent)
    , m_hub(std::move(hub))
    , m_network(network)
    , m_accessToken(std::move(accessToken))
    , m_clock(options.clock)
    , m_random(std::move(options.random))
    , m_makeTransport(std::move(options.transports))
{
    if (!m_clock) {
        m_ownClock = std::make_unique<SystemClock>();
        m_clock = m_ownClock.get();
    }
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
    if (!m_makeTransport) {
        m_makeTransport = [&network](TransportKind kind) -> std::unique_ptr<HubTransport> {
            switch (kind) {
            case TransportKind::WebSockets:
                // Nothing without the WebSocket module: the next transport is tried.
                return WebSocketTransport::make();
            case TransportKind::ServerSentEvents:
                return std::make_unique<SseTransport>(network);
            case TransportKind::LongPolling:
                return std::make_unique<LongPollingTransport>(network);
            }
            return nullptr;
        };
    }
}

HubConnection::HubConnection(QUrl hub, QNetworkAccessManager &network, TokenFactory accessToken,
                             QObject *parent)
    : HubConnection(std::move(hub), network, std::move(accessToken), Options{}, parent)
{
}

HubConnection::~HubConnection()
{
    if (m_attempt)
        m_attempt->cancel();
    dropTransport();
}

std::optional<TransportKind> HubConnection::transport() const
{
    return m_state == State::Connected ? m_transportKind : std::nullopt;
}

void HubConnection::on(const QString &name, Handler handler)
{
    m_handlers[name.toLower()].push_back(std::move(handler));
}

QCoro::Task<void> HubConnection::start()
{
    if (m_state != State::Disconnected)
        throw HubError(u"The connection is not disconnected."_s);
    const std::shared_ptr<Attempt> attempt = beginAttempt();
    m_reconnectAttempts = 0;
    setState(State::Connecting);

    std::exception_ptr failure;
    try {
        co_await connectOnce(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (attempt->cancelled) // stopped or destroyed meanwhile: stop() did the rest
        throw HubError(u"The connection was stopped."_s);
    m_attempt.reset();
    if (failure) {
        dropTransport();
        setState(State::Disconnected);
        std::rethrow_exception(failure);
    }

    const QPointer<HubConnection> guard(this);
    goLive();
    setState(State::Connected);
    if (guard && m_state == State::Connected)
        processMessages();
}

void HubConnection::stop()
{
    if (m_attempt) {
        m_attempt->cancel();
        m_attempt.reset();
    }
    m_reconnectTimer.reset();
    // Tell the server we are going, as a courtesy; it notices the transport ending anyway.
    if (m_transport && m_phase == Phase::Live)
        m_transport->send(closeMessage());
    dropTransport();
    if (m_state == State::Disconnected)
        return;
    setState(State::Disconnected);
    Q_EMIT closed({});
}

std::shared_ptr<HubConnection::Attempt> HubConnection::beginAttempt()
{
    if (m_attempt)
        m_attempt->cancel();
    m_attempt = std::make_shared<Attempt>();
    return m_attempt;
}

QCoro::Task<void> HubConnection::connectOnce(std::shared_ptr<Attempt> attempt)
{
    Negotiated negotiated = co_await negotiate(attempt);
    // The list of the first answer decides the order; later negotiations only renew the id.
    const QList<TransportKind> offered = negotiated.transports;
    if (offered.isEmpty())
        throw HubError(u"The server offers no transport that carries text."_s);

    QStringList failures;
    for (qsizetype i = 0; i < offered.size(); ++i) {
        // A connection id is spent once its transport failed: the next one needs a new one.
        if (i > 0)
            negotiated = co_await negotiate(attempt);
        const bool opened = co_await openTransport(attempt, offered[i], negotiated);
        if (opened) {
            co_await handshake(attempt);
            co_return;
        }
        failures << nameOf(offered[i]) + u": "_s + m_failure;
    }
    throw HubError(u"No transport could be started. "_s + failures.join(u"; "_s));
}

QCoro::Task<HubConnection::Negotiated> HubConnection::negotiate(std::shared_ptr<Attempt> attempt)
{
    // Kept in the frame: the factory's coroutine may outlive this object.
    const TokenFactory factory = m_accessToken;
    QString token = co_await factory();
    attempt->throwIfCancelled();

    QUrl hub = m_hub;
    for (int redirects = 0;; ++redirects) {
        if (!isSecureOrLocal(hub))
            throw HubError(u"The hub address is neither https nor on this machine."_s);
        QNetworkRequest request = hubRequest(negotiateUrl(hub), token, kHubRequestTimeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"text/plain;charset=UTF-8"_s);
        const detail::ReplyPtr reply(m_network.post(request, QByteArray()));
        ReplyLimits limits(*reply.get(), kMaxRecordBytes);
        attempt->reply = reply.get();
        attempt->wake = Latch();
        const Latch done = attempt->wake;
        connect(reply.get(), &QNetworkReply::finished, reply.get(), [done] { done.open(); });
        co_await done;
        attempt->throwIfCancelled();
        if (!reply.get())
            throw HubError(u"The negotiation was abandoned."_s);
        if (limits.wasCut())
            throw HubError(u"The negotiation answer is larger than 1 MiB."_s);

        const int status = detail::statusOf(*reply.get());
        const detail::Response response{status != 0, status, limits.takeBody()};
        if (!response.received)
            throw HubError(u"The negotiation got no answer: %1"_s.arg(reply.get()->errorString()));
        if (response.status != 200)
            throw HubError(u"The negotiation was answered with status %1."_s.arg(response.status));
        NegotiateAnswer answer = parseNegotiateAnswer(response.body);
        switch (answer.kind) {
        case NegotiateAnswer::Kind::Error:
            throw HubError(answer.error);
        case NegotiateAnswer::Kind::Redirect:
            if (redirects >= kMaxRedirects)
                throw HubError(u"The negotiation was redirected too many times."_s);
            hub = answer.redirectUrl;
            if (answer.redirectToken)
                token = *answer.redirectToken;
            continue;
        case NegotiateAnswer::Kind::Connect:
            break;
        }
        co_return Negotiated{hub, token, answer.connectionToken, answer.transports};
    }
}

QCoro::Task<bool> HubConnection::openTransport(std::shared_ptr<Attempt> attempt, TransportKind kind,
                                               Negotiated negotiated)
{
    dropTransport();
    std::unique_ptr<HubTransport> made = m_makeTransport(kind);
    if (!made) {
        m_failure = u"not available"_s;
        co_return false;
    }
    m_transport = made.release();
    m_transportKind = kind;
    connect(m_transport, &HubTransport::opened, this, &HubConnection::transportOpened);
    connect(m_transport, &HubTransport::received, this, &HubConnection::transportReceived);
    connect(m_transport, &HubTransport::closed, this, &HubConnection::transportClosed);

    m_phase = Phase::Opening;
    m_failure.clear();
    attempt->wake = Latch();
    const Latch wake = attempt->wake;
    // A transport that neither opens nor fails must not hold the start for ever.
    m_waitTimer = m_clock->start(kHubRequestTimeoutMs,
                                 [this] { failWait(u"It did not open within 100 s."_s); });
    m_transport->open(connectUrl(negotiated.hub, negotiated.connectionToken), negotiated.token);
    co_await wake;
    attempt->throwIfCancelled();

    m_waitTimer.reset();
    if (m_phase == Phase::Opened)
        co_return true;
    dropTransport();
    co_return false;
}

QCoro::Task<void> HubConnection::handshake(std::shared_ptr<Attempt> attempt)
{
    m_phase = Phase::Handshaking;
    m_buffer.clear();
    attempt->wake = Latch();
    const Latch wake = attempt->wake;
    m_transport->send(handshakeRequest());
    // The server's silence bounds the wait for its answer. Long polling included: a hub that
    // keeps answering polls but never the handshake would otherwise hold the start for ever.
    restartServerTimer();
    co_await wake;
    attempt->throwIfCancelled();

    if (m_phase != Phase::Shaken) {
        const QString failure = m_failure;
        dropTransport();
        throw HubError(u"The handshake failed: "_s + failure);
    }
}

QCoro::Task<void> HubConnection::reconnect(std::shared_ptr<Attempt> attempt)
{
    bool failed = false;
    try {
        co_await connectOnce(attempt);
    } catch (...) {
        failed = true;
    }
    if (attempt->cancelled)
        co_return;
    m_attempt.reset();
    if (failed) {
        dropTransport();
        ++m_reconnectAttempts;
        scheduleReconnect();
        co_return;
    }

    const QPointer<HubConnection> guard(this);
    // Counted as an attempt until the connection proves itself: a hub that accepts the handshake
    // and drops us at once must still see the delays grow.
    ++m_reconnectAttempts;
    goLive();
    setState(State::Connected);
    if (guard && m_state == State::Connected)
        Q_EMIT reconnected();
    if (guard && m_state == State::Connected)
        processMessages();
}

void HubConnection::transportOpened()
{
    if (m_phase != Phase::Opening || !m_attempt)
        return;
    m_phase = Phase::Opened;
    m_attempt->wake.open();
}

void HubConnection::transportReceived(const QByteArray &bytes)
{
    const bool watchSilence = m_phase == Phase::Handshaking
                              || (m_transport && !m_transport->keepsItselfAlive()
                                  && (m_phase == Phase::Shaken || m_phase == Phase::Live));
    if (watchSilence)
        restartServerTimer();
    m_buffer.append(bytes);
    if (m_buffer.overflowed()) {
        const QString error = u"The server sent a message larger than 1 MiB."_s;
        if (m_phase == Phase::Live)
            lose(error);
        else
            failWait(error);
        return;
    }

    if (m_phase == Phase::Handshaking) {
        // The answer may share its frame with the first messages; those wait until live.
        const std::optional<QByteArray> answer = m_buffer.next();
        if (!answer)
            return;
        if (const std::optional<QString> failure = handshakeFailure(*answer)) {
            failWait(*failure);
            return;
        }
        m_phase = Phase::Shaken;
        if (m_attempt)
            m_attempt->wake.open();
        return;
    }
    if (m_phase == Phase::Live)
        processMessages();
}

void HubConnection::transportClosed(const QString &error)
{
    if (m_phase == Phase::Live) {
        lose(error.isEmpty() ? u"The server closed the connection."_s : error);
        return;
    }
    failWait(error.isEmpty() ? u"The server closed the connection."_s : error);
}

void HubConnection::failWait(const QString &error)
{
    if (m_phase != Phase::Opening && m_phase != Phase::Handshaking && m_phase != Phase::Shaken)
        return;
    m_phase = Phase::Failed;
    m_failure = error;
    if (m_attempt)
        m_attempt->wake.open();
}

void HubConnection::goLive()
{
    m_phase = Phase::Live;
    m_liveSince = m_clock->now();
    if (m_transport->keepsItselfAlive()) {
        m_serverTimer.reset();
        return;
    }
    // The first ping tells the server at once that the client is there.
    sendMessage(pingMessage());
}

void HubConnection::processMessages()
{
    const QPointer<HubConnection> guard(this);
    const quint64 link = m_link;
    while (guard && m_link == link && m_phase == Phase::Live) {
        const std::optional<QByteArray> record = m_buffer.next();
        if (!record)
            return;
        if (record->isEmpty())
            continue;
        const std::optional<HubMessage> message = parseHubMessage(*record);
        if (!message) {
            lose(u"The server sent a message this client cannot read."_s);
            return;
        }
        dispatch(*message);
    }
}

void HubConnection::dispatch(const HubMessage &message)
{
    switch (message.type) {
    case HubMessage::Invocation: {
        const QPointer<HubConnection> guard(this);
        const quint64 link = m_link;
        // A copy: a handler may register others or end the connection.
        const std::vector<Handler> handlers = m_handlers.value(message.target.toLower());
        for (const Handler &handler : handlers) {
            handler(message.arguments);
            if (!guard || m_link != link)
                return;
        }
        // The server waits for an answer to an invocation with an id; we never have a result.
        if (message.invocationId)
            sendMessage(noResultCompletion(*message.invocationId));
        return;
    }
    case HubMessage::Close:
        if (message.allowReconnect)
            lose(message.error.value_or(u"The server closed the connection."_s));
        else
            closeForGood(message.error.value_or(QString()));
        return;
    default:
        // Pings only prove the server is there, which receiving them already did; results,
        // streams and acknowledgements belong to calls this client never makes.
        return;
    }
}

void HubConnection::sendMessage(const QByteArray &bytes)
{
    if (!m_transport)
        return;
    m_transport->send(bytes);
    if (m_phase == Phase::Live && !m_transport->keepsItselfAlive())
        restartPingTimer();
}

void HubConnection::restartPingTimer()
{
    m_pingTimer = m_clock->start(kKeepAliveMs, [this] { sendMessage(pingMessage()); });
}

void HubConnection::restartServerTimer()
{
    m_serverTimer = m_clock->start(kServerTimeoutMs, [this] { serverSilent(); });
}

void HubConnection::serverSilent()
{
    const QString error = u"The server sent nothing for 30 s."_s;
    if (m_phase == Phase::Live)
        lose(error);
    else
        failWait(error);
}

void HubConnection::lose(const QString &error)
{
    dropTransport();
    if (m_state != State::Connected)
        return;
    const QPointer<HubConnection> guard(this);
    // Only a connection that stayed up a while starts the delays over.
    if (m_clock->now() - m_liveSince >= kStableMs)
        m_reconnectAttempts = 0;
    setState(State::Reconnecting);
    if (guard && m_state == State::Reconnecting)
        Q_EMIT reconnecting(error);
    if (guard && m_state == State::Reconnecting)
        scheduleReconnect();
}

void HubConnection::closeForGood(const QString &error)
{
    dropTransport();
    if (m_state == State::Disconnected)
        return;
    const QPointer<HubConnection> guard(this);
    setState(State::Disconnected);
    if (guard)
        Q_EMIT closed(error);
}

void HubConnection::scheduleReconnect()
{
    const int delay = reconnectDelayMs(m_reconnectAttempts, jitterFromRandom(m_random()));
    m_reconnectTimer = m_clock->start(delay, [this] { reconnect(beginAttempt()); });
}

void HubConnection::dropTransport()
{
    m_waitTimer.reset();
    m_pingTimer.reset();
    m_serverTimer.reset();
    m_buffer.clear();
    m_phase = Phase::Idle;
    m_transportKind.reset();
    if (!m_transport)
        return;
    ++m_link;
    HubTransport *transport = std::exchange(m_transport, nullptr);
    transport->disconnect(this);
    transport->close();
    // Not deleted here: this may run inside one of the transport's own signals.
    transport->deleteLater();
}

void HubConnection::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace orv::signalr
