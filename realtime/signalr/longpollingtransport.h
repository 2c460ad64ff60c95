#pragma once

#include "realtime/signalr/hubposter.h"
#include "realtime/signalr/hubtransport.h"

#include <QtCore/QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace orv::signalr {

// The hub over long polling: one GET after another (100 s time-out, the token in the
// Authorization header), our messages by POST (HubPoster). The first poll, answered at once,
// opens the connection. A poll answered 200 brings messages (or none, when the server's wait ran
// out); 204 means the server ended the connection in order; anything else is a failure. close()
// abandons the poll and tells the server with a DELETE. The polls keep the connection alive, so
// no pings are needed.
class LongPollingTransport final : public HubTransport {
    Q_OBJECT
public:
    explicit LongPollingTransport(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~LongPollingTransport() override;

    void open(const QUrl &url, const QString &accessToken) override;
    void send(const QByteArray &bytes) override;
    void close() override;
    [[nodiscard]] bool keepsItselfAlive() const override { return true; }

private:
    void poll();
    void polled();
    // Takes what the poll delivered so far; ends the transport when it passes a frame.
    void gather(QNetworkReply &reply);
    void finish(const QString &error);
    void dropPoll();

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QString m_token;
    QPointer<QNetworkReply> m_poll;
    QByteArray m_pollBody;
    QPointer<HubPoster> m_poster;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace orv::signalr
