/*
 * Receives hub text through a chain of GET requests: poll() sends one, gather() collects its body,
 * and polled() judges the answer, passes the body on and polls again. The first 200 answer is what
 * opens the transport. Outgoing text goes through a HubPoster, whose failure ends the transport as
 * well. finish() ends it with a closed() signal and close() without one; both set m_done, which
 * later callbacks test before acting.
 */
#include "realtime/signalr/longpollingtransport.h"

#include "core/api/replyhelpers.h"

#include <QtCore/QDateTime>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

using namespace Qt::StringLiterals;

namespace orv::signalr {

LongPollingTransport::LongPollingTransport(QNetworkAccessManager &network, QObject *parent)
    : HubTransport(parent)
    , m_network(network)
{
}

LongPollingTransport::~LongPollingTransport()
{
    // Stops the local requests without telling the server; the DELETE is sent by close() alone.
    dropPoll();
}

void LongPollingTransport::open(const QUrl &url, const QString &accessToken)
{
    m_url = url;
    m_token = accessToken;
    m_poster = new HubPoster(m_network, url, accessToken, this);
    connect(m_poster, &HubPoster::failed, this, &LongPollingTransport::finish);
    poll();
}

void LongPollingTransport::send(const QByteArray &bytes)
{
    if (!m_done && m_poster)
        m_poster->send(bytes);
}

void LongPollingTransport::close()
{
    if (m_done)
        return;
    m_done = true;
    dropPoll();
    // An empty URL means open() has not run, so there is no connection to delete.
    if (m_url.isEmpty())
        return;
    // The server ends the open poll and forgets the connection; its answer changes nothing here.
    QNetworkReply *reply =
        m_network.deleteResource(hubRequest(m_url, m_token, kHubRequestTimeoutMs));
    // The reply is its own receiver, so the DELETE can finish after this transport is gone.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void LongPollingTransport::poll()
{
    // A fresh value per poll keeps caches on the way from answering an earlier one.
    const QUrl url =
        withQueryItem(m_url, u"_"_s, QString::number(QDateTime::currentMSecsSinceEpoch()));
    m_poll = m_network.get(hubRequest(url, m_token, kHubRequestTimeoutMs));
    m_pollBody.clear();
    // Gathered as it arrives, with little read-ahead, so a poll that never ends costs one frame.
    m_poll->setReadBufferSize(kMaxRecordBytes);
    connect(m_poll, &QNetworkReply::finished, this, &LongPollingTransport::polled);
    connect(m_poll, &QNetworkReply::readyRead, this, [this] {
        if (m_poll)
            gather(*m_poll);
    });
}

void LongPollingTransport::gather(QNetworkReply &reply)
{
    if (m_done)
        return;
    // Tested before reading, so m_pollBody never exceeds the limit. finish() frees a running poll
    // with deleteLater(), which keeps `reply` valid until this call returns.
    if (m_pollBody.size() + reply.bytesAvailable() > kMaxFrameBytes) {
        finish(u"A poll answered more than 4 MiB."_s);
        return;
    }
    m_pollBody += reply.readAll();
}

void LongPollingTransport::polled()
{
    const detail::ReplyPtr reply(m_poll.data());
    // The local pointer now owns the reply. Clearing m_poll keeps dropPoll() away from it and
    // leaves room for the next poll.
    m_poll.clear();
    if (m_done)
        return;
    const int status = detail::statusOf(*reply);
    if (status == 0) {
        // Our own time-out: the server keeps a poll at most 90 s, so ask again.
        const QNetworkReply::NetworkError error = reply->error();
        // A time-out is normal only once opened; before that it fails the connection attempt.
        const bool timedOut =
            error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        if (m_opened && timedOut)
            poll();
        else
            finish(u"A poll failed: %1"_s.arg(reply->errorString()));
        return;
    }
    if (status == 204) {
        // 204 is the server's orderly end, hence the empty error text after opening.
        finish(m_opened ? QString() : u"The server closed the connection before it opened."_s);
        return;
    }
    if (status != 200) {
        finish(u"A poll was answered with status %1."_s.arg(status));
        return;
    }

    // Picks up bytes that no readyRead has delivered yet. This can pass the limit and finish the
    // transport, so m_done is tested again.
    gather(*reply);
    if (m_done)
        return;
    const QByteArray body = std::exchange(m_pollBody, {});
    // A slot of opened() or received() may close or delete this transport, so both are checked
    // after each signal before a member is used.
    const QPointer<LongPollingTransport> guard(this);
    if (!m_opened) {
        m_opened = true;
        Q_EMIT opened();
    }
    if (guard && !m_done && !body.isEmpty())
        Q_EMIT received(body);
    if (guard && !m_done)
        poll();
}

void LongPollingTransport::finish(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    dropPoll();
    // Emitted last, because a slot may delete the transport.
    Q_EMIT closed(error);
}

void LongPollingTransport::dropPoll()
{
    if (m_poster)
        m_poster->disconnect(this);
    if (!m_poll)
        return;
    QNetworkReply *reply = m_poll;
    m_poll.clear();
    // Disconnected before abort(), which emits finished() and would otherwise run polled() in the
    // middle of the teardown.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

} // namespace orv::signalr
