#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QNetworkReply>

#include <memory>

// Small pieces shared by the code that talks HTTP: not part of the public API.
namespace orv::detail {

// Owns a reply for the length of one call; cuts our connections before handing it to the event
// loop for deletion, so no handler outlives the coroutine that installed it.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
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
