#include "realtime/signalr/ssetransport.h"

#include "core/api/replyhelpers.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

using namespace Qt::StringLiterals;

namespace orv::signalr {

SseTransport::SseTransport(QNetworkAccessManager &network, QObject *parent)
    : HubTransport(parent)
    , m_network(network)
{
}

SseTransport::~SseTransport()
{
    dropStream();
}

void SseTransport::open(const QUrl &url, const QString &accessToken)
{
    // The poster sends to the plain connect URL, with the token in its header.
    m_poster = new HubPoster(m_network, url, accessToken, this);
    connect(m_poster, &HubPoster::failed, this, &SseTransport::finish);

    const QUrl streamUrl =
        accessToken.isEmpty() ? url : withQueryItem(url, u"access_token"_s, accessToken);
    // The stream stays open for as long as the connection lives: no time-out of its own (the
    // hub connection notices a silent server), and the token travels in the query only.
    QNetworkRequest request = hubRequest(streamUrl, {}, 0);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    m_stream = m_network.get(request);
    // Read as it arrives: a small read-ahead keeps a flood from piling up in the network thread.
    m_stream->setReadBufferSize(kMaxRecordBytes);
    connect(m_stream, &QNetworkReply::metaDataChanged, this, &SseTransport::checkOpened);
    connect(m_stream, &QNetworkReply::readyRead, this, &SseTransport::readEvents);
    connect(m_stream, &QNetworkReply::finished, this, &SseTransport::streamEnded);
}

void SseTransport::send(const QByteArray &bytes)
{
    if (!m_done && m_poster)
        m_poster->send(bytes);
}

void SseTransport::close()
{
    m_done = true;
    dropStream();
}

void SseTransport::checkOpened()
{
    if (m_opened || m_done || !m_stream)
        return;
    const QString type = m_stream->header(QNetworkRequest::ContentTypeHeader).toString();
    if (detail::statusOf(*m_stream) != 200 || !type.startsWith(u"text/event-stream"_s))
        return; // the end of the request says what went wrong
    m_opened = true;
    Q_EMIT opened();
}

void SseTransport::readEvents()
{
    checkOpened();
    if (!m_opened || m_done || !m_stream)
        return;
    const QPointer<SseTransport> guard(this);
    // The hub's messages carry their own separators, so the events of one read travel as one
    // frame: a read of a megabyte of tiny events is one delivery, not tens of thousands.
    const QList<QByteArray> events = m_parser.feed(m_stream->readAll());
    if (events.size() == 1) {
        Q_EMIT received(events.first());
    } else if (!events.isEmpty()) {
        qsizetype size = 0;
        for (const QByteArray &data : events)
            size += data.size();
        QByteArray frame;
        frame.reserve(size);
        for (const QByteArray &data : events)
            frame.append(data);
        Q_EMIT received(frame);
    }
    if (guard && !m_done && m_parser.overflowed())
        finish(u"The event stream sent an event larger than 4 MiB."_s);
}

void SseTransport::streamEnded()
{
    if (m_done || !m_stream)
        return;
    if (m_opened) {
        finish(u"The event stream ended."_s);
        return;
    }
    const int status = detail::statusOf(*m_stream);
    finish(status == 0 ? u"The event stream could not start: %1"_s.arg(m_stream->errorString())
                       : u"The event stream was refused with status %1."_s.arg(status));
}

void SseTransport::finish(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    dropStream();
    Q_EMIT closed(error);
}

void SseTransport::dropStream()
{
    if (m_poster)
        m_poster->disconnect(this);
    if (!m_stream)
        return;
    QNetworkReply *stream = m_stream;
    m_stream.clear();
    stream->disconnect(this);
    stream->abort();
    stream->deleteLater();
}

} // namespace orv::signalr
