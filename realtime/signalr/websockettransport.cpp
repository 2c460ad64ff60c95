/*
 * Passes the hub's traffic through a channel of the WebSocket module: calls go down to m_channel,
 * and its reports come back up as the transport's signals. The calls use m_channel unchecked,
 * which holds because make() hands out no transport without one.
 */
#include "realtime/signalr/websockettransport.h"

using namespace Qt::StringLiterals;

namespace orv::signalr {

std::unique_ptr<WebSocketTransport> WebSocketTransport::make(QObject *parent)
{
    std::unique_ptr<WebSocketTransport> transport(new WebSocketTransport(parent));
    // The transport is the channel's listener, so it has to exist first. As a member, the channel
    // is destroyed before the listener base it reports to.
    transport->m_channel = makeWebSocketChannel(*transport, kMaxFrameBytes);
    if (!transport->m_channel)
        return nullptr;
    return transport;
}

WebSocketTransport::WebSocketTransport(QObject *parent)
    : HubTransport(parent)
{
}

WebSocketTransport::~WebSocketTransport() = default;

void WebSocketTransport::open(const QUrl &url, const QString &accessToken)
{
    QUrl target = accessToken.isEmpty() ? url : withQueryItem(url, u"access_token"_s, accessToken);
    // Only https gives wss; every other scheme gives ws.
    const bool secure = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    target.setScheme(secure ? u"wss"_s : u"ws"_s);
    m_channel->open(target);
}

void WebSocketTransport::send(const QByteArray &bytes)
{
    m_channel->send(bytes);
}

void WebSocketTransport::close()
{
    m_channel->close();
}

void WebSocketTransport::channelOpened()
{
    Q_EMIT opened();
}

void WebSocketTransport::channelReceived(const QByteArray &bytes)
{
    Q_EMIT received(bytes);
}

void WebSocketTransport::channelClosed(const QString &error)
{
    Q_EMIT closed(error);
}

} // namespace orv::signalr
