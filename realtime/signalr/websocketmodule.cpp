// The WebSocket module (orvanta-websocket): the channel over Qt's WebSocket, loaded by
// makeWebSocketChannel when the hub first tries a WebSocket.
#include "realtime/signalr/websocketchannel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

using namespace Qt::StringLiterals;

namespace {

// How long a closed socket may take to finish its closing handshake before it is cut.
constexpr int kCloseGraceMs = 5000;

// A close other than a normal one (code 1000), or a connection that drops without a close, is a
// failure.
class QtWebSocketChannel final : public orv::signalr::WebSocketChannel {
public:
    QtWebSocketChannel(orv::signalr::WebSocketListener &listener, qint64 maxMessageBytes)
        : m_listener(listener)
        , m_socket(new QWebSocket)
    {
        QWebSocket *socket = m_socket;
        // The socket gathers a whole message before handing it over: bound what it may gather.
        socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
        // The connections go through m_receiver, so dropping them all leaves the socket free to
        // outlive the channel.
        QObject::connect(socket, &QWebSocket::connected, &m_receiver, [this] {
            m_opened = true;
            m_listener.channelOpened();
        });
        QObject::connect(
            socket, &QWebSocket::textMessageReceived, &m_receiver,
            [this](const QString &text) { m_listener.channelReceived(text.toUtf8()); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, &m_receiver,
                         [this](const QByteArray &bytes) { m_listener.channelReceived(bytes); });
        QObject::connect(socket, &QWebSocket::disconnected, &m_receiver, [this, socket] {
            const QWebSocketProtocol::CloseCode code = socket->closeCode();
            if (m_opened && code == QWebSocketProtocol::CloseCodeNormal)
                finish({});
            else if (m_opened)
                finish(u"The WebSocket closed with code %1."_s.arg(int(code)));
            else
                finish(u"The WebSocket could not connect: %1"_s.arg(socket->errorString()));
        });
        // Qt 6.4 names this signal error(); a refused upgrade may come without a disconnected().
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         &m_receiver, [this, socket](QAbstractSocket::SocketError) {
                             finish(u"The WebSocket failed: %1"_s.arg(socket->errorString()));
                         });
    }

    ~QtWebSocketChannel() override
    {
        if (m_socket && !m_done) {
            m_socket->disconnect(&m_receiver);
            m_socket->abort();
            delete m_socket;
        }
    }

    void open(const QUrl &url) override { m_socket->open(QNetworkRequest(url)); }

    void send(const QByteArray &bytes) override
    {
        if (!m_done)
            m_socket->sendTextMessage(QString::fromUtf8(bytes));
    }

    void close() override
    {
        if (m_done)
            return;
        m_done = true;
        QWebSocket *socket = m_socket;
        socket->disconnect(&m_receiver);
        // Let the socket finish the closing handshake on its own, so the server sees an orderly
        // end (and gets whatever was sent just before), but not for ever.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kCloseGraceMs, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    }

private:
    void finish(const QString &error)
    {
        if (m_done)
            return;
        m_done = true;
        QWebSocket *socket = m_socket;
        socket->disconnect(&m_receiver);
        socket->abort();
        socket->deleteLater();
        m_listener.channelClosed(error);
    }

    orv::signalr::WebSocketListener &m_listener;
    QObject m_receiver;
    // Not a member object: after close() it lives on alone until the closing handshake is done.
    QPointer<QWebSocket> m_socket;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace

extern "C" Q_DECL_EXPORT orv::signalr::WebSocketChannel *
orv_make_websocket_channel(orv::signalr::WebSocketListener *listener, qint64 maxMessageBytes)
{
    return new QtWebSocketChannel(*listener, maxMessageBytes);
}
