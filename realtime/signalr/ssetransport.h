#pragma once

#include "realtime/signalr/hubposter.h"
#include "realtime/signalr/hubtransport.h"

#include <QtCore/QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace orv::signalr {

// The hub over Server-Sent Events: the server's messages arrive on one long GET
// (text/event-stream, the access token as the `access_token` query parameter), ours go by POST
// (HubPoster). Opened once the stream's headers arrive with status 200; a stream that ends, or
// a POST the server refuses, ends the connection with an error.
class SseTransport final : public HubTransport {
    Q_OBJECT
public:
    explicit SseTransport(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~SseTransport() override;

    void open(const QUrl &url, const QString &accessToken) override;
    void send(const QByteArray &bytes) override;
    void close() override;

private:
    void checkOpened();
    void readEvents();
    void streamEnded();
    void finish(const QString &error);
    void dropStream();

    QNetworkAccessManager &m_network;
    QPointer<QNetworkReply> m_stream;
    QPointer<HubPoster> m_poster;
    SseParser m_parser;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace orv::signalr
