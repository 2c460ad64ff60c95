#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QNetworkReply>

#include <memory>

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

// Owns a reply for the length of one call and releases it (above) at the end.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { releaseReply(reply); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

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
