#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace orv::signalr {

// HTTP time-out of every request of the hub except the event stream, which has none.
inline constexpr int kHubRequestTimeoutMs = 100'000;

// A request to the hub: the given time-out (0 for none), no cookies either way, and the bearer
// token in the Authorization header when there is one.
[[nodiscard]] QNetworkRequest hubRequest(const QUrl &url, const QString &accessToken,
                                         int timeoutMs);

// Sends the client's messages by POST to the connect URL, for the transports that receive over
// HTTP. One POST is in flight at a time; messages queued meanwhile go together in the next one.
// failed() fires once when a POST is not accepted (the server no longer knows the connection,
// or no answer came). Destroying the poster drops what is still queued; a POST already on its
// way is left to finish. UI thread only.
class HubPoster final : public QObject {
    Q_OBJECT
public:
    HubPoster(QNetworkAccessManager &network, QUrl url, QString accessToken,
              QObject *parent = nullptr);
    ~HubPoster() override;

    void send(const QByteArray &bytes);

Q_SIGNALS:
    void failed(const QString &error);

private:
    void flush();
    void sent();

    QNetworkAccessManager &m_network;
    QUrl m_url;
    QString m_token;
    QByteArray m_queue;
    QPointer<QNetworkReply> m_inFlight;
    qint64 m_answerBytes = 0;
    bool m_failed = false;
};

} // namespace orv::signalr
