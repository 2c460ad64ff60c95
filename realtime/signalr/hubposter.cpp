/*
 * Sends queued hub messages over HTTP, one POST after another. send() appends to the queue,
 * flush() moves the whole queue into a single request body, and sent() judges the answer, then
 * either starts the next flush or stops the poster for good. An empty m_inFlight tells send() that
 * no answer is due which would start the next flush, so it starts one itself.
 */
#include "realtime/signalr/hubposter.h"

#include "core/api/replyhelpers.h"
#include "realtime/signalr/hubprotocol.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

using namespace Qt::StringLiterals;

namespace orv::signalr {

QNetworkRequest hubRequest(const QUrl &url, const QString &accessToken, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // The hub runs without credentials: no cookie goes out, none is kept.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    return request;
}

HubPoster::HubPoster(QNetworkAccessManager &network, QUrl url, QString accessToken, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_url(std::move(url))
    , m_token(std::move(accessToken))
{
}

HubPoster::~HubPoster()
{
    // With sent() disconnected, nothing else here would free the reply, so it deletes itself when
    // it finishes. It is not aborted, which lets its messages still reach the server.
    if (m_inFlight) {
        m_inFlight->disconnect(this);
        connect(m_inFlight, &QNetworkReply::finished, m_inFlight, &QObject::deleteLater);
    }
}

void HubPoster::send(const QByteArray &bytes)
{
    if (m_failed)
        return;
    m_queue.append(bytes);
    if (!m_inFlight)
        flush();
}

void HubPoster::flush()
{
    if (m_queue.isEmpty())
        return;
    QNetworkRequest request = hubRequest(m_url, m_token, kHubRequestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"text/plain;charset=UTF-8"_s);
    m_answerBytes = 0;
    // The queue is emptied as the body is taken. If A is in flight when B and C are sent, the next
    // body is B followed by C.
    m_inFlight = m_network.post(request, std::exchange(m_queue, {}));
    connect(m_inFlight, &QNetworkReply::finished, this, &HubPoster::sent);
    // The answer's body means nothing to us: dropped as it comes, and a peer that never ends it
    // has broken the protocol.
    connect(m_inFlight, &QNetworkReply::readyRead, this, [this] {
        if (!m_inFlight)
            return;
        m_answerBytes += m_inFlight->skip(m_inFlight->bytesAvailable());
        // abort() finishes the reply and so leads to sent(), where the byte count makes this a
        // failure even when the status was 200.
        if (m_answerBytes > kMaxRecordBytes)
            m_inFlight->abort();
    });
}

void HubPoster::sent()
{
    const detail::ReplyPtr reply(m_inFlight.data());
    m_inFlight.clear();
    const int status = detail::statusOf(*reply);
    if (status < 200 || status > 299 || m_answerBytes > kMaxRecordBytes) {
        // Set before the signal, so a send() made from a slot of failed() is ignored.
        m_failed = true;
        m_queue.clear();
        Q_EMIT failed(status == 0 ? u"A message could not be sent: %1"_s.arg(reply->errorString())
                      : m_answerBytes > kMaxRecordBytes
                          ? u"A message was answered with more than 1 MiB."_s
                          : u"A message was refused with status %1."_s.arg(status));
        return;
    }
    flush();
}

} // namespace orv::signalr
