/*
 * Moves a reply's bytes into m_body as they arrive, and aborts the reply when a bound is passed.
 */
#include "core/api/replylimits.h"

#include "core/time/clock.h"

#include <QtNetwork/QNetworkReply>

namespace orv {

ReplyLimits::ReplyLimits(QNetworkReply &reply, qint64 maxBytes, Clock *clock, qint64 deadlineMs)
    : m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // The buffer must have room for one byte past the limit, or a small limit could never be seen
    // broken: 10 gives 11, while 32 MiB gives the 1 MiB read-ahead.
    reply.setReadBufferSize(std::min(maxBytes + 1, kReadAheadBytes));
    m_headers = QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [this] {
        bool numeric = false;
        const qint64 announced = m_reply.rawHeader("Content-Length").toLongLong(&numeric);
        if (numeric && announced > m_maxBytes)
            stop(Cut::TooLarge);
    });
    m_data = QObject::connect(&reply, &QNetworkReply::readyRead, &reply, [this] { take(); });
    if (clock && deadlineMs > 0)
        m_deadline = clock->start(deadlineMs, [this] { stop(Cut::Deadline); });
}

ReplyLimits::~ReplyLimits()
{
    // The reply outlives this object, so its signals would otherwise call lambdas holding a
    // dangling `this`.
    QObject::disconnect(m_headers);
    QObject::disconnect(m_data);
}

QByteArray ReplyLimits::takeBody()
{
    if (m_cut != Cut::None)
        return {};
    take();
    return m_body.take();
}

void ReplyLimits::take()
{
    if (m_cut != Cut::None)
        return;
    if (m_body.size() + m_reply.bytesAvailable() > m_maxBytes) {
        stop(Cut::TooLarge);
        return;
    }
    m_body.append(m_reply.readAll());
}

void ReplyLimits::stop(Cut why)
{
    if (m_cut != Cut::None || m_reply.isFinished())
        return;
    // Set before abort(), whose finished() may resume the caller at once: the caller must find the
    // reason, and nothing here may touch members afterwards.
    m_cut = why;
    m_deadline.reset();
    m_body.clear();
    m_reply.abort();
}

} // namespace orv
