#include "hubconnection.h"

#include "http.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

constexpr char kRecordSeparator = '\x1e';
// A message this long without its separator is not a hub message but a runaway client.
constexpr qsizetype kMaxMessageSize = 32 * 1024;
// How long a WebSocket may take to finish its closing handshake before it is cut.
constexpr int kCloseGraceMs = 5000;

// A handshake answer: any JSON object.
QByteArray handshakeAnswer(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + kRecordSeparator;
}

// A hub message with its fields in the given order, `type` first, as other servers write it,
// so the frames match theirs byte for byte (QJsonDocument would sort the keys).
QByteArray frame(int type, const QList<std::pair<QString, QJsonValue>> &fields = {})
{
    QByteArray message = "{\"type\":"_ba + QByteArray::number(type);
    for (const auto &[name, value] : fields) {
        // The names are our own identifiers; the value is encoded as the only item of a list.
        const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        message += ",\""_ba + name.toUtf8() + "\":"_ba + encoded.sliced(1, encoded.size() - 2);
    }
    return message + '}' + kRecordSeparator;
}

// One event of the stream per batch of messages: each line becomes a `data:` line and a blank
// line ends the event; the client joins the data lines again with line feeds.
QByteArray eventStreamEvent(const QByteArray &messages)
{
    QByteArray event;
    for (const QByteArray &line : messages.split('\n'))
        event += "data: "_ba + line + "\r\n"_ba;
    return event + "\r\n"_ba;
}

} // namespace

QString transportName(HubTransport transport)
{
    switch (transport) {
    case HubTransport::WebSockets:
        return u"WebSockets"_s;
    case HubTransport::ServerSentEvents:
        return u"ServerSentEvents"_s;
    case HubTransport::LongPolling:
        return u"LongPolling"_s;
    case HubTransport::None:
        break;
    }
    return {};
}

HubConnection::HubConnection(QString id, QString token, qint64 accountId, const Timing &timing,
                             QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_token(std::move(token))
    , m_accountId(accountId)
{
    const auto setUp = [this](QTimer &timer, int ms, auto onTimeout) {
        timer.setSingleShot(true);
        timer.setInterval(ms);
        connect(&timer, &QTimer::timeout, this, onTimeout);
    };
    setUp(m_unclaimed, timing.timeoutMs, [this] { end(); });
    setUp(m_handshake, timing.handshakeMs, [this] { close(std::nullopt, false); });
    setUp(m_clientTimeout, timing.timeoutMs, [this] {
        close(u"Server timeout elapsed without receiving a message from the client."_s, false);
    });
    setUp(m_keepAlive, timing.keepAliveMs, [this] { send(frame(6)); });
    setUp(m_pollHold, timing.pollMs, [this] { answerPoll(200); });
    setUp(m_noPoll, timing.timeoutMs / 2, [this] { abort(); });
    m_unclaimed.start();
}

HubConnection::~HubConnection() = default;

bool HubConnection::claim(HubTransport transport)
{
    if (m_transport != HubTransport::None || m_state != State::Waiting)
        return false;
    m_transport = transport;
    m_state = State::Handshaking;
    m_unclaimed.stop();
    m_handshake.start();
    return true;
}

void HubConnection::attachWebSocket(QWebSocket *socket)
{
    socket->setParent(this);
    m_webSocket = socket;
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &message) { receive(message.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &message) { receive(message); });
    connect(socket, &QWebSocket::disconnected, this, [this] { end(); });
}

void HubConnection::attachEventStream(ResponderPtr responder)
{
    m_stream = std::move(responder);
    m_streamSocket = m_stream->socket();
    connect(m_streamSocket, &QTcpSocket::disconnected, this, [this] { end(); });
    m_stream->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    m_stream->writeHeader("Content-Type"_ba, "text/event-stream"_ba);
    m_stream->writeHeader("Cache-Control"_ba, "no-cache"_ba);
    // No length and no chunks: the stream is the rest of the connection.
    m_stream->writeHeader("Connection"_ba, "close"_ba);
    m_stream->writeBody(":\r\n"_ba);
}

void HubConnection::poll(ResponderPtr responder)
{
    m_noPoll.stop();
    if (m_stream)
        answerPoll(204); // a newer poll replaces the one held
    m_stream = std::move(responder);
    m_streamSocket = m_stream->socket();
    if (m_state == State::Closing) {
        // The close message goes out first; the poll after it learns that the connection ended.
        const bool delivered = m_queue.isEmpty();
        answerPoll(delivered ? 204 : 200);
        if (delivered)
            end();
        return;
    }
    // The first poll only tells the client that the transport works.
    if (!m_polled || !m_queue.isEmpty()) {
        m_polled = true;
        answerPoll(200);
        return;
    }
    // A client that gives up on its poll starts the no-poll countdown at once.
    connect(m_streamSocket, &QTcpSocket::disconnected, this, [this, socket = m_streamSocket] {
        if (m_streamSocket != socket || !m_stream)
            return;
        m_stream.reset();
        m_pollHold.stop();
        if (m_state != State::Ended)
            m_noPoll.start();
    });
    m_pollHold.start();
}

void HubConnection::receive(const QByteArray &bytes)
{
    if (m_state != State::Handshaking && m_state != State::Ready)
        return;
    if (m_state == State::Ready && m_transport != HubTransport::LongPolling)
        m_clientTimeout.start();
    m_inbox += bytes;
    qsizetype separator = 0;
    while ((separator = m_inbox.indexOf(kRecordSeparator)) >= 0) {
        const QByteArray message = m_inbox.first(separator);
        m_inbox.remove(0, separator + 1);
        if (m_state == State::Handshaking)
            handleHandshake(message);
        else if (m_state == State::Ready)
            handleMessage(message);
        else
            return;
    }
    if (m_inbox.size() > kMaxMessageSize)
        protocolError(u"Connection closed with an error."_s);
}

void HubConnection::stopPolling()
{
    m_state = State::Closing;
    answerPoll(204);
    end();
}

void HubConnection::sendUpdate()
{
    if (m_state == State::Ready)
        send("{\"type\":1,\"target\":\"update\",\"arguments\":[]}\x1e"_ba);
}

void HubConnection::close(const std::optional<QString> &error, bool allowReconnect)
{
    if (m_state == State::Closing || m_state == State::Ended)
        return;
    // Before the handshake answer the client expects nothing but that answer.
    if (m_state == State::Ready) {
        QList<std::pair<QString, QJsonValue>> fields;
        if (error)
            fields.append({u"error"_s, *error});
        if (allowReconnect)
            fields.append({u"allowReconnect"_s, true});
        send(frame(7, fields));
    }
    m_state = State::Closing;
    m_handshake.stop();
    m_clientTimeout.stop();
    m_keepAlive.stop();

    switch (m_transport) {
    case HubTransport::None:
        end();
        return;
    case HubTransport::WebSockets:
        if (QWebSocket *socket = m_webSocket) {
            // The socket outlives the connection until its closing handshake is done, so the
            // close frame and the messages before it are not cut off.
            disconnect(socket, nullptr, this, nullptr);
            socket->setParent(nullptr);
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kCloseGraceMs, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        }
        end();
        return;
    case HubTransport::ServerSentEvents:
        if (m_streamSocket)
            m_streamSocket->disconnectFromHost();
        end();
        return;
    case HubTransport::LongPolling:
        // The close message goes out with the open poll, or the next one; the poll after it
        // answers 204.
        if (m_stream) {
            const bool empty = m_queue.isEmpty();
            answerPoll(empty ? 204 : 200);
            if (empty)
                end();
        } else if (!m_noPoll.isActive()) {
            m_noPoll.start();
        }
        return;
    }
}

void HubConnection::abort()
{
    if (m_state == State::Ended)
        return;
    if (m_webSocket)
        m_webSocket->abort();
    if (m_streamSocket)
        m_streamSocket->abort();
    end();
}

void HubConnection::handleHandshake(const QByteArray &message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message);
    const QJsonObject request = document.object();
    const QString protocol = request.value(u"protocol"_s).toString();
    QString error;
    if (!document.isObject() || protocol.isEmpty())
        error = u"The handshake request is not valid."_s;
    else if (protocol != u"json"_s)
        error = u"The protocol '%1' is not supported."_s.arg(protocol);
    else if (request.value(u"version"_s).toDouble() != 1.0)
        error = u"The server does not support version %1 of the 'json' protocol."_s.arg(
            request.value(u"version"_s).toVariant().toString());
    if (!error.isEmpty()) {
        send(handshakeAnswer({{u"error"_s, error}}));
        close(std::nullopt, false);
        return;
    }
    m_handshake.stop();
    m_state = State::Ready;
    send(handshakeAnswer({}));
    if (m_transport != HubTransport::LongPolling)
        m_clientTimeout.start();
}

void HubConnection::handleMessage(const QByteArray &message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message);
    const QJsonValue type = document.object().value(u"type"_s);
    if (!document.isObject() || !type.isDouble()) {
        protocolError(u"Connection closed with an error."_s);
        return;
    }
    const QJsonObject object = document.object();
    switch (type.toInt()) {
    case 1:   // invocation
    case 4: { // stream invocation
        // The client may call nothing here; only a call that waits for an answer gets one.
        const QString invocationId = object.value(u"invocationId"_s).toString();
        if (!invocationId.isEmpty()) {
            send(frame(3, {{u"invocationId"_s, invocationId},
                           {u"error"_s, u"Unknown hub method '%1'."_s.arg(
                                            object.value(u"target"_s).toString())}}));
        }
        return;
    }
    case 7: // the client is leaving
        close(std::nullopt, false);
        return;
    default: // pings, completions, acks and anything newer: nothing to do
        return;
    }
}

void HubConnection::protocolError(const QString &error)
{
    close(error, false);
}

void HubConnection::send(const QByteArray &message)
{
    if (m_state == State::Ended)
        return;
    switch (m_transport) {
    case HubTransport::WebSockets:
        if (m_webSocket)
            m_webSocket->sendTextMessage(QString::fromUtf8(message));
        break;
    case HubTransport::ServerSentEvents:
        if (m_stream && m_streamSocket
            && m_streamSocket->state() == QAbstractSocket::ConnectedState)
            m_stream->writeBody(eventStreamEvent(message));
        break;
    case HubTransport::LongPolling:
        m_queue += message;
        if (m_stream)
            answerPoll(200);
        break;
    case HubTransport::None:
        break;
    }
    if (m_state == State::Ready && m_transport != HubTransport::LongPolling)
        m_keepAlive.start();
}

void HubConnection::answerPoll(int status)
{
    if (!m_stream)
        return;
    const ResponderPtr responder = std::exchange(m_stream, nullptr);
    QTcpSocket *socket = std::exchange(m_streamSocket, nullptr);
    if (socket)
        disconnect(socket, nullptr, this, nullptr);
    m_pollHold.stop();
    // The client may have hung up meanwhile; the responder would write to a dead socket.
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        Reply reply;
        reply.status = status;
        if (status == 200) {
            reply.body = std::exchange(m_queue, {});
            reply.headers.append({"Content-Type"_ba, "application/octet-stream"_ba});
        }
        reply.headers.append({"Cache-Control"_ba, "no-cache"_ba});
        writeReply(*responder, reply);
    }
    if (m_state != State::Ended)
        m_noPoll.start();
}

void HubConnection::end()
{
    if (m_state == State::Ended)
        return;
    m_state = State::Ended;
    for (QTimer *timer :
         {&m_unclaimed, &m_handshake, &m_clientTimeout, &m_keepAlive, &m_pollHold, &m_noPoll})
        timer->stop();
    if (m_streamSocket)
        disconnect(m_streamSocket, nullptr, this, nullptr);
    if (onEnded)
        onEnded();
}

} // namespace orvdev
