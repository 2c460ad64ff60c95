#include "realtime/signalr/websockettransport.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

using namespace Qt::StringLiterals;

namespace orv::signalr {

namespace {

// How long a closed socket may take to finish its closing handshake before it is cut.
constexpr int kCloseGraceMs = 5000;

} // namespace

WebSocketTransport::WebSocketTransport(QObject *parent)
    : HubTransport(parent)
    , m_socket(new QWebSocket)
{
    QWebSocket *socket = m_socket;
    // The socket gathers a whole message before handing it over: bound what it may gather.
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxFrameBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxFrameBytes));
    connect(socket, &QWebSocket::connected, this, [this] {
        m_opened = true;
        Q_EMIT opened();
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { Q_EMIT received(text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { Q_EMIT received(bytes); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        const QWebSocketProtocol::CloseCode code = socket->closeCode();
        if (m_opened && code == QWebSocketProtocol::CloseCodeNormal)
            finish({});
        else if (m_opened)
            finish(u"The WebSocket closed with code %1."_s.arg(int(code)));
        else
            finish(u"The WebSocket could not connect: %1"_s.arg(socket->errorString()));
    });
    // Qt 6.4 names this signal error(); a refused upgrade may come without a disconnected().
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                finish(u"The WebSocket failed: %1"_s.arg(socket->errorString()));
            });
}

WebSocketTransport::~WebSocketTransport()
{
    if (m_socket && !m_done) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

void WebSocketTransport::open(const QUrl &url, const QString &accessToken)
{
    QUrl target = accessToken.isEmpty() ? url : withQueryItem(url, u"access_token"_s, accessToken);
    const bool secure = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    target.setScheme(secure ? u"wss"_s : u"ws"_s);
    m_socket->open(QNetworkRequest(target));
}

void WebSocketTransport::send(const QByteArray &bytes)
{
    if (!m_done)
        m_socket->sendTextMessage(QString::fromUtf8(bytes));
}

void WebSocketTransport::close()
{
    if (m_done)
        return;
    m_done = true;
    QWebSocket *socket = m_socket;
    socket->disconnect(this);
    // Let the socket finish the closing handshake on its own, so the server sees an orderly end
    // (and gets whatever was sent just before), but not for ever.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void WebSocketTransport::finish(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    QWebSocket *socket = m_socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    Q_EMIT closed(error);
}

} // namespace orv::signalr
