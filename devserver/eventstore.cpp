#include "eventstore.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace orvdev {

QJsonObject EventStore::Event::toJson() const
{
    QJsonObject json = extra;
    json.insert(u"sequence"_s, sequence);
    json.insert(u"kind"_s, kind);
    if (!jobId.isEmpty())
        json.insert(u"jobId"_s, jobId);
    json.insert(u"at"_s, at.toUTC().toString(Qt::ISODateWithMs));
    return json;
}

QJsonObject EventStore::Page::toJson() const
{
    QJsonArray list;
    for (const Event &event : events)
        list.append(event.toJson());
    return {{u"events"_s, list}, {u"hasMore"_s, hasMore}, {u"reset"_s, reset}};
}

qint64 EventStore::lastSequence(qint64 accountId) const
{
    const auto it = m_streams.constFind(accountId);
    return it == m_streams.cend() ? 0 : it->events.size();
}

QList<qint64> EventStore::append(qint64 accountId, const QList<NewEvent> &events)
{
    Stream &stream = m_streams[accountId];
    QList<qint64> sequences;
    for (const NewEvent &added : events) {
        Event event{stream.events.size() + 1, added.kind, added.jobId, added.at.toUTC(),
                    added.extra};
        sequences.append(event.sequence);
        stream.events.append(std::move(event));
    }
    if (!events.isEmpty() && m_appendListener)
        m_appendListener(accountId);
    return sequences;
}

EventStore::Page EventStore::read(qint64 accountId, const QString &sessionId,
                                  std::optional<qint64> cursor)
{
    Stream &stream = m_streams[accountId];
    const qint64 last = stream.events.size();
    const int sessionEpoch = stream.sessionEpochs.value(sessionId, -1);
    stream.sessionEpochs.insert(sessionId, stream.epoch);

    Page page;
    // A cursor this server never handed out, or one handed out before the stream was
    // forgotten: the client must start over from the beginning.
    page.reset =
        !cursor || *cursor < 0 || *cursor > last
        || (*cursor > 0 && *cursor <= stream.forgottenUpTo && sessionEpoch != stream.epoch);
    const qint64 after = page.reset ? 0 : *cursor;
    const qint64 count = std::min<qint64>(kPageSize, last - after);
    page.events = stream.events.mid(after, count);
    page.hasMore = after + count < last;
    return page;
}

void EventStore::forget(qint64 accountId)
{
    Stream &stream = m_streams[accountId];
    ++stream.epoch;
    stream.forgottenUpTo = stream.events.size();
}

QList<qint64> EventStore::renumber(qint64 accountId, std::optional<qint64> keep)
{
    Stream &stream = m_streams[accountId];
    const qint64 last = stream.events.size();
    // Cursors up to the old last sequence were handed out under the old numbering; the reset
    // must cover them all, including those below the new last sequence, which would otherwise
    // silently skip the events that moved down to them.
    ++stream.epoch;
    stream.forgottenUpTo = std::max(stream.forgottenUpTo, last);
    const qint64 kept = keep ? std::clamp<qint64>(*keep, 0, last) : last;
    stream.events = stream.events.mid(last - kept);
    QList<qint64> oldSequences;
    for (qsizetype i = 0; i < stream.events.size(); ++i) {
        oldSequences.append(stream.events[i].sequence);
        stream.events[i].sequence = i + 1;
    }
    if (m_appendListener)
        m_appendListener(accountId);
    return oldSequences;
}

QStringList EventStore::unreadJobs(qint64 accountId) const
{
    return m_unread.value(accountId);
}

void EventStore::setUnreadJobs(qint64 accountId, const QStringList &jobs)
{
    m_unread.insert(accountId, jobs);
}

EventStore::SeenMarkers EventStore::seen(qint64 accountId) const
{
    return m_seen.value(accountId);
}

void EventStore::setSeen(qint64 accountId, const SeenMarkers &markers)
{
    m_seen.insert(accountId, markers);
}

void EventStore::markSeen(qint64 accountId, const QString &jobId, const QString &section,
                          qint64 sequence)
{
    qint64 &stored = m_seen[accountId][jobId][section];
    stored = std::max(stored, sequence);
}

bool EventStore::isSection(const QString &name)
{
    static const QStringList sections = {u"Details"_s, u"Chat"_s, u"Quote"_s, u"Requests"_s,
                                         u"Delivery"_s};
    return sections.contains(name);
}

QJsonObject EventStore::seenToJson(const SeenMarkers &markers)
{
    QJsonObject json;
    for (auto job = markers.cbegin(); job != markers.cend(); ++job) {
        QJsonObject sections;
        for (auto section = job->cbegin(); section != job->cend(); ++section)
            sections.insert(section.key(), section.value());
        json.insert(job.key(), sections);
    }
    return json;
}

void EventStore::clear()
{
    m_streams.clear();
    m_unread.clear();
    m_seen.clear();
}

} // namespace orvdev
