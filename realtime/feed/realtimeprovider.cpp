/*
 * Follows the server's event stream for one signed-in user and turns new events into feed entries,
 * notifications and cache invalidations. Hub pushes, the timer, wake() and start() all lead to
 * sync(), which lets one read() run at a time; read() pages on from the cursor in m_state, commits
 * each page and invalidates at the end. start() and stop() bracket a user's session. Since read(),
 * startHub() and markSeen() can resume after the session or the object is gone, they check a
 * QPointer and the session state after awaiting, before touching members.
 */
#include "realtime/feed/realtimeprovider.h"

#include "account/accountqueries.h"
#include "core/api/apiclient.h"
#include "core/async/detached.h"
#include "core/query/querycache.h"
#include "core/query/queryhandle.h"
#include "core/session/sessionqueries.h"
#include "core/time/clock.h"
#include "jobs/jobqueries.h"
#include "jobs/jobsapi.h"
#include "realtime/feed/hublink.h"
#include "requests/catalog/catalogqueries.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

const QSet<QString> &walletKinds()
{
    static const QSet<QString> kinds{
        u"purchase-paid"_s, u"balance-adjusted"_s, u"payment-settled"_s, u"refund"_s,
        u"deliver"_s,       u"pricing-updated"_s,  u"manual-topup"_s};
    return kinds;
}

QString seenKey(const QString &jobId, const QString &section)
{
    // The same key is used in the stored seen map, so changing its form would orphan the markers
    // already there. Job 12 and section quote give "12:quote".
    return jobId + u':' + section;
}

} // namespace

RealtimeProvider::RealtimeProvider(ApiClient &api, QueryCache &cache, EventStateStore &events,
                                   Clock &clock, HubFactory hubFactory, QObject *parent)
    : LiveUpdates(parent)
    , m_api(api)
    , m_cache(cache)
    , m_events(events)
    , m_clock(clock)
    , m_hubFactory(std::move(hubFactory))
    , m_unread(std::make_unique<QueryHandle>(cache))
{
    connect(m_unread.get(), &QueryHandle::changed, this, &RealtimeProvider::unreadJobsChanged);
}

RealtimeProvider::~RealtimeProvider()
{
    stop();
}

void RealtimeProvider::setNotifier(Notifier notifier)
{
    m_notifier = std::move(notifier);
}

void RealtimeProvider::setUser(const QString &userId)
{
    if (userId == m_userId)
        return;
    stop();
    if (!userId.isEmpty())
        start(userId);
}

void RealtimeProvider::start(const QString &userId)
{
    // Marks coroutines still suspended from an earlier session as stale. stop() leaves this number
    // alone; until the next start it is the emptied m_state that makes them give up.
    ++m_generation;
    m_userId = userId;
    m_stopped = false;
    m_state = m_events.get(userId);
    m_seenSnapshot = m_state->seen;
    m_feed.clear();
    m_announced.clear();
    m_announcedOrder.clear();
    m_startTime = m_clock.now();
    Q_EMIT feedChanged();
    Q_EMIT seenChanged();

    m_unread->setQuery(
        jobqueries::unreadJobs(),
        [api = &m_api]() -> QCoro::Task<QVariant> {
            co_return QVariant(co_await jobsapi::unreadJobs(*api));
        },
        QueryOptions{.refetchIntervalMs = kUnreadIntervalMs});

    if (m_hubFactory)
        m_hub = m_hubFactory();
    if (m_hub) {
        HubLink *hub = m_hub.get();
        connect(hub, &HubLink::updateRequested, this, &RealtimeProvider::sync);
        connect(hub, &HubLink::reconnecting, this, [this] { setConnected(false); });
        connect(hub, &HubLink::reconnected, this, [this] {
            setConnected(true);
            // Pushes may have been missed while the link was down, so a read catches up.
            sync();
        });
        connect(hub, &HubLink::closed, this, [this] { setConnected(false); });
    }
    // If a read of the previous user is still suspended, this only sets m_rerun; that read, on
    // giving up, starts the new user's.
    sync();
    tryStartHub();
    armTimer();
}

void RealtimeProvider::stop()
{
    if (m_userId.isEmpty())
        return;
    m_stopped = true;
    m_timer.reset();
    m_unread->setEnabled(false);
    if (m_hub) {
        // Its signals would only report the closing we asked for.
        m_hub->disconnect(this);
        m_hub->stop();
        m_hub.reset();
    }
    // The feed and the seen snapshot are kept until the next start() replaces them, and m_running
    // is left to a suspended read, which clears it itself.
    setConnected(false);
    m_state.reset();
    m_userId.clear();
}

void RealtimeProvider::armTimer()
{
    m_timer = m_clock.start(kReadIntervalMs, [this] {
        // Re-armed first: the callback may not keep its own timer alive.
        armTimer();
        wake();
    });
}

void RealtimeProvider::wake()
{
    if (m_stopped)
        return;
    sync();
    tryStartHub();
}

QSet<QString> RealtimeProvider::unreadJobs() const
{
    if (m_userId.isEmpty() || !m_unread->hasData())
        return {};
    const QStringList ids = m_unread->value<QStringList>();
    return QSet<QString>(ids.cbegin(), ids.cend());
}

qint64 RealtimeProvider::seen(const QString &jobId, const QString &section) const
{
    return m_seenSnapshot.value(seenKey(jobId, section), 0);
}

void RealtimeProvider::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged(connected);
}

void RealtimeProvider::tryStartHub()
{
    if (m_stopped || !m_hub || m_hub->state() != HubLink::State::Disconnected)
        return;
    runDetached(startHub(m_generation));
}

QCoro::Task<void> RealtimeProvider::startHub(quint64 generation)
{
    const QPointer<RealtimeProvider> self(this);
    const QPointer<HubLink> hub(m_hub.get());
    bool started = false;
    try {
        co_await hub->start();
        started = true;
    } catch (...) {
    }
    // The await may outlast a sign-out, a user change or this object, and then the result belongs
    // to nobody.
    if (!self || self->m_stopped || self->m_generation != generation || !hub)
        co_return;
    // HubLink has no signal for the first connection, so the outcome is taken from start() itself.
    // The read after it covers events that came before pushes could.
    setConnected(started);
    if (started)
        sync();
}

void RealtimeProvider::sync()
{
    if (m_userId.isEmpty() || !m_state)
        return;
    // Any number of calls during a read collapse into one rerun, which is enough because it
    // continues from the cursor reached.
    if (m_running) {
        m_rerun = true;
        return;
    }
    runDetached(read());
}

QCoro::Task<void> RealtimeProvider::read()
{
    const QPointer<RealtimeProvider> self(this);
    m_running = true;
    ++m_readsStarted;
    Q_EMIT readStarted();
    const quint64 generation = m_generation;
    const QString userId = m_userId;
    // What the committed pages of this read make stale, invalidated once when the read ends.
    bool reset = false;
    bool changed = false;
    QSet<QString> kinds;
    QSet<QString> jobIds;

    try {
        for (int pages = 0; pages < kMaxPagesPerRead; ++pages) {
            const QString path = u"/events?after="_s + QString::number(m_state->cursor);
            const std::optional<QJsonValue> answer = co_await m_api.apiRequest(path);
            if (!self || m_generation != generation || !m_state)
                break;
            const EventsPage page = EventsPage::fromJson(answer.value_or(QJsonValue()));
            const qint64 before = m_state->cursor;
            // Remembered because a reset page may leave the cursor where it began: from 3, back to
            // 0 and up to 3 again is progress, not a stall.
            const bool pageReset = page.reset;
            if (pageReset) {
                // A server that answers every page with a reset would have us read and announce
                // the same events for ever: one reset per read, the next trigger reads again.
                if (reset)
                    break;
                m_state->cursor = 0;
                reset = true;
            }
            QList<FeedEntry> fresh;
            bool abandoned = false;
            for (const ServerEvent &event : page.events) {
                // Relies on ascending sequences: with the cursor at 7, a page of 6, 8, 9 skips 6
                // and ends at 9, while 9 ahead of 8 would lose 8.
                if (event.sequence <= m_state->cursor)
                    continue;
                m_state->cursor = event.sequence;
                changed = true;
                kinds.insert(event.kind);
                if (!event.jobId.isEmpty())
                    jobIds.insert(event.jobId);
                const std::optional<qint64> at = eventInstant(event.at);
                // An event without a readable time, or from more than 5 s before the start, still
                // moves the cursor and invalidates; it is just not announced. firstAnnouncement()
                // comes last so that only recent events take up its memory.
                if (at && *at >= m_startTime - kRecentWindowMs && firstAnnouncement(event, reset)) {
                    fresh.append(FeedEntry{QString::number(event.sequence), event.kind, event.jobId,
                                           event.at});
                    if (m_notifier)
                        m_notifier(event);
                    // The notifier may have led anywhere, even to signing out.
                    if (!self || m_generation != generation || !m_state) {
                        abandoned = true;
                        break;
                    }
                }
            }
            if (abandoned)
                break;
            // Each page is kept as it arrives, so a later page failing loses none of it.
            commitPage(userId, fresh);
            if (!page.hasMore)
                break;
            // "More" that moves nothing would only ask for the same page again.
            if (m_state->cursor == before && !pageReset)
                break;
        }
    } catch (...) {
        // A failed read ends quietly; the next trigger reads again from the cursor reached.
    }

    if (!self)
        co_return;
    if (m_generation == generation && m_state)
        invalidateAfter(reset, changed, kinds, jobIds);
    // Cleared even when the read was abandoned, or later sync() calls would only queue behind it
    // for good.
    m_running = false;
    Q_EMIT readEnded();
    if (m_rerun) {
        m_rerun = false;
        sync();
    }
}

bool RealtimeProvider::firstAnnouncement(const ServerEvent &event, bool afterReset)
{
    const QString identity = event.kind + u'\n' + event.jobId + u'\n' + event.at;
    // Without a reset the sequence already told new from old; only a renumbered history can
    // bring back what was announced.
    if (afterReset && m_announced.contains(identity))
        return false;
    // Already remembered, so neither the set nor the order list takes it twice. The answer is
    // still yes, since without a reset a higher sequence means a new event.
    if (m_announced.contains(identity))
        return true;
    m_announced.insert(identity);
    m_announcedOrder.append(identity);
    // The list gives the set its age order: the 501st identity pushes out the oldest.
    if (m_announcedOrder.size() > kAnnouncedMemory)
        m_announced.remove(m_announcedOrder.takeFirst());
    return true;
}

void RealtimeProvider::commitPage(const QString &userId, const QList<FeedEntry> &fresh)
{
    m_events.set(userId, *m_state);
    if (fresh.isEmpty())
        return;
    QList<FeedEntry> feed;
    feed.reserve(kFeedSize);
    // Events were collected oldest first, so walking backwards puts the newest on top: fresh 8, 9
    // over a feed of 7, 6 gives 9, 8, 7, 6. With 45 fresh ones the newest 40 stay and the old feed
    // drops out.
    for (auto it = fresh.crbegin(); it != fresh.crend() && feed.size() < kFeedSize; ++it)
        feed.append(*it);
    for (auto it = m_feed.cbegin(); it != m_feed.cend() && feed.size() < kFeedSize; ++it)
        feed.append(*it);
    m_feed = std::move(feed);
    Q_EMIT feedChanged();
}

void RealtimeProvider::invalidateAfter(bool reset, bool changed, const QSet<QString> &kinds,
                                       const QSet<QString> &jobIds)
{
    // After a reset one call with an empty key replaces the selection by kind and job below, even
    // when the page held no events.
    if (reset) {
        m_cache.invalidate({});
        return;
    }
    if (!changed)
        return;
    m_cache.invalidate(sessionqueries::me());
    m_cache.invalidate(jobqueries::jobs());
    m_cache.invalidate(jobqueries::unreadJobs());
    for (const QString &id : jobIds)
        m_cache.invalidate(jobqueries::job(id));
    bool wallet = false;
    bool invoice = false;
    for (const QString &kind : kinds) {
        wallet = wallet || walletKinds().contains(kind);
        invoice = invoice || kind.startsWith(u"invoice"_s);
    }
    if (wallet) {
        m_cache.invalidate(accountqueries::ledger());
        m_cache.invalidate(accountqueries::purchases());
    }
    if (invoice)
        m_cache.invalidate(accountqueries::invoices());
    // This kind also sits in walletKinds(), so it refreshes the ledger and purchases as well as
    // catalogues and prices.
    if (kinds.contains(u"pricing-updated"_s)) {
        m_cache.invalidate(catalogqueries::catalogs());
        m_cache.invalidate(catalogqueries::prices());
    }
}

QCoro::Task<void> RealtimeProvider::markSeen(QString jobId, QString section, qint64 sequence)
{
    if (m_userId.isEmpty() || !m_state)
        co_return;
    const QString key = seenKey(jobId, section);
    // A marker only moves forward, so an equal or older sequence costs no request.
    if (m_state->seen.value(key, 0) >= sequence)
        co_return;
    const QPointer<RealtimeProvider> self(this);
    const quint64 generation = m_generation;
    const QString userId = m_userId;
    // The server comes first: if this throws, the error reaches the caller and the local marker is
    // unchanged.
    co_await jobsapi::markSeen(m_api, jobId, section, sequence);
    if (!self || m_generation != generation || !m_state)
        co_return;
    // Calls can overlap: if 9 is answered before 7, the maximum keeps the marker at 9.
    m_state->seen.insert(key, qMax(m_state->seen.value(key, 0), sequence));
    m_events.set(userId, *m_state);
    m_seenSnapshot = m_state->seen;
    Q_EMIT seenChanged();
    m_cache.invalidate(jobqueries::unreadJobs());
    m_cache.invalidate(jobqueries::jobs());
}

} // namespace orv
