#pragma once

#include "realtime/signalr/hubtransport.h"
#include "realtime/signalr/websocketchannel.h"

#include <memory>

namespace orv::signalr {

// The hub over a WebSocket: ws:// for http://, wss:// for https://, the access token as the
// `access_token` query parameter, text frames both ways. A close other than a normal one (code
// 1000), or a connection that drops without a close, is a failure. The socket itself is a channel
// of the WebSocket module (websocketchannel.h).
class WebSocketTransport final : public HubTransport, private WebSocketListener {
    Q_OBJECT
public:
    // Nothing when the WebSocket module is missing or broken.
    [[nodiscard]] static std::unique_ptr<WebSocketTransport> make(QObject *parent = nullptr);
    ~WebSocketTransport() override;

    void open(const QUrl &url, const QString &accessToken) override;
    void send(const QByteArray &bytes) override;
    void close() override;

private:
    explicit WebSocketTransport(QObject *parent);

    void channelOpened() override;
    void channelReceived(const QByteArray &bytes) override;
    void channelClosed(const QString &error) override;

    std::unique_ptr<WebSocketChannel> m_channel;
};

} // namespace orv::signalr
