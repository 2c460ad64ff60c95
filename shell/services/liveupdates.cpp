/*
 * The getters ask the current source at the moment of the call, so nothing is cached here and
 * changing the source only means rewiring three signal connections.
 */
#include "shell/services/liveupdates.h"

namespace orv {

void LiveUpdatesRelay::setSource(LiveUpdates *source)
{
    // Clear a source before destroying it: the QPointer of a destroyed one is already null, so
    // setSource(nullptr) would return here without signals.
    if (m_source == source)
        return;
    // Disconnecting by stored handle removes only the relay's own links, and is harmless for a
    // source already gone.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections = {
            connect(source, &LiveUpdates::connectedChanged, this, &LiveUpdates::connectedChanged),
            connect(source, &LiveUpdates::unreadJobsChanged, this, &LiveUpdates::unreadJobsChanged),
            connect(source, &LiveUpdates::seenChanged, this, &LiveUpdates::seenChanged),
        };
    }
    // Emitted after the swap, so slots that read back get the new source's values.
    Q_EMIT connectedChanged(connected());
    Q_EMIT unreadJobsChanged();
    Q_EMIT seenChanged();
}

bool LiveUpdatesRelay::connected() const
{
    return m_source && m_source->connected();
}

QSet<QString> LiveUpdatesRelay::unreadJobs() const
{
    return m_source ? m_source->unreadJobs() : QSet<QString>();
}

qint64 LiveUpdatesRelay::seen(const QString &jobId, const QString &section) const
{
    return m_source ? m_source->seen(jobId, section) : 0;
}

QCoro::Task<void> LiveUpdatesRelay::markSeen(QString jobId, QString section, qint64 sequence)
{
    if (m_source)
        co_await m_source->markSeen(std::move(jobId), std::move(section), sequence);
}

void LiveUpdatesRelay::sync()
{
    if (m_source)
        m_source->sync();
}

} // namespace orv
