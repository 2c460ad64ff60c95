#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkReply>

// Small pieces shared by the code that talks HTTP: not part of the public API.
namespace orv::detail {

// Cuts the reply's public signals, which are all our code listens to, and hands it to the event
// loop for deletion, so no handler outlives the code that installed it. Qt's own links between
// the reply and its network thread stay: an abort() whose finished() resumed the caller (who then
// releases the reply) still has to reach that thread, or the connection would go on reading.
inline void releaseReply(QNetworkReply *reply)
{
    QObject::disconnect(reply, &QNetworkReply::metaDataChanged, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::errorOccurred, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::redirected, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::uploadProgress, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::downloadProgress, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::readyRead, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::channelReadyRead, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::readChannelFinished, nullptr, nullptr);
    QObject::disconnect(reply, &QIODevice::aboutToClose, nullptr, nullptr);
    reply->deleteLater();
}

// Holds a reply for the length of one call and releases it (above) at the end. Watched, not
// owned: when the network manager goes first (a cancelled call resuming after its owner is
// gone), the reply went with it and there is nothing left to release.
class ReplyPtr final {
public:
    explicit ReplyPtr(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    ReplyPtr(const ReplyPtr &) = delete;
    ReplyPtr &operator=(const ReplyPtr &) = delete;
    ~ReplyPtr()
    {
        if (m_reply)
            releaseReply(m_reply);
    }

    [[nodiscard]] QNetworkReply *get() const { return m_reply; }
    QNetworkReply *operator->() const { return m_reply; }
    QNetworkReply &operator*() const { return *m_reply; }
    explicit operator bool() const { return !m_reply.isNull(); }

private:
    QPointer<QNetworkReply> m_reply;
};

// What came back: no response at all, or a status with its body.
struct Response {
    bool received = false;
    int status = 0;
    QByteArray body;

    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299; }
};

[[nodiscard]] inline int statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

[[nodiscard]] inline Response readResponse(QNetworkReply &reply)
{
    const int status = statusOf(reply);
    if (status == 0)
        return {};
    return {true, status, reply.readAll()};
}

} // namespace orv::detail
