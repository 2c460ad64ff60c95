#pragma once

#include "realtime/signalr/hubtransport.h"

#include <QtCore/QPointer>

class QWebSocket;

namespace orv::signalr {

// The hub over a WebSocket: ws:// for http://, wss:// for https://, the access token as the
// `access_token` query parameter, text frames both ways. A close other than a normal one (code
// 1000), or a connection that drops without a close, is a failure.
class WebSocketTransport final : public HubTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject *parent = nullptr);
    ~WebSocketTransport() override;

    void open(const QUrl &url, const QString &accessToken) override;
    void send(const QByteArray &bytes) override;
    void close() override;

private:
    void finish(const QString &error);

    // Not a member object: after close() it lives on alone until the closing handshake is done.
    QPointer<QWebSocket> m_socket;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace orv::signalr
