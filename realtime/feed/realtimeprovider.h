#pragma once

#include "core/storage/eventstatestore.h"
#include "realtime/feed/serverevents.h"
#include "shell/services/liveupdates.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orv {

class ApiClient;
class HubLink;
class QueryCache;
class Clock;
class QueryHandle;
class ClockTimer;

// An event of this run, as the notification menu lists it.
struct FeedEntry {
    QString key;
    QString kind;
    QString jobId;
    QString at;

    friend bool operator==(const FeedEntry &, const FeedEntry &) = default;
};

// Keeps the signed-in user's screens current: reads the server's event stream from the stored
// cursor (when the hub says so, every 30 s, on window focus and when the network is back),
// keeps the feed of recent events, hands recent events to the notifier, invalidates the cached
// reads the events make stale, and holds the unread jobs and the seen markers.
//
// Reads run one at a time with at most one pending rerun; every read belongs to the user it
// started for (a generation number) and abandons its work when the user changed. A read keeps
// each page as it arrives (cursor, feed) and invalidates what the kept pages made stale when it
// ends, however it ends. It stops at kMaxPagesPerRead pages, at a page that claims more but moves
// the cursor nowhere, and at a second reset. Failures of reads are swallowed. `setUser` starts the service for a user id and stops it for an empty one.
// UI thread only; everything given to the constructor must outlive it.
class RealtimeProvider final : public LiveUpdates {
    Q_OBJECT
public:
    using HubFactory = std::function<std::unique_ptr<HubLink>()>;
    using Notifier = std::function<void(const ServerEvent &)>;

    static constexpr qint64 kReadIntervalMs = 30'000;
    static constexpr qint64 kUnreadIntervalMs = 60'000;
    static constexpr qint64 kRecentWindowMs = 5'000;
    static constexpr qsizetype kFeedSize = 40;
    // How many announced events are remembered to keep a re-read from announcing them again.
    static constexpr qsizetype kAnnouncedMemory = 500;
    // Pages one read asks for at most; a longer backlog is read on by the next trigger.
    static constexpr int kMaxPagesPerRead = 50;

    RealtimeProvider(ApiClient &api, QueryCache &cache, EventStateStore &events, Clock &clock,
                     HubFactory hubFactory, QObject *parent = nullptr);
    ~RealtimeProvider() override;

    void setNotifier(Notifier notifier);
    // Starts for `userId`, or stops for an empty one; the same id again changes nothing.
    void setUser(const QString &userId);
    [[nodiscard]] QString userId() const { return m_userId; }

    [[nodiscard]] bool connected() const override { return m_connected; }
    // Newest first, at most kFeedSize.
    [[nodiscard]] const QList<FeedEntry> &feed() const { return m_feed; }
    [[nodiscard]] QSet<QString> unreadJobs() const override;
    // Starts a read now (or once the running one ends).
    void sync() override;
    [[nodiscard]] qint64 seen(const QString &jobId, const QString &section) const override;
    // Records that the user saw a job section up to `sequence`; fails with the server's error.
    [[nodiscard]] QCoro::Task<void> markSeen(QString jobId, QString section,
                                             qint64 sequence) override;

    // The window gained the focus / the system reports the network back: read, then try the hub.
    void wake();

    [[nodiscard]] bool isReading() const { return m_running; }
    // For tests: the number of reads started so far.
    [[nodiscard]] int readsStarted() const { return m_readsStarted; }

Q_SIGNALS:
    void feedChanged();
    // A read started; `readEnded` follows it.
    void readStarted();
    // A read ended (completed, failed or abandoned).
    void readEnded();

private:
    void start(const QString &userId);
    void stop();
    void armTimer();
    void tryStartHub();
    void setConnected(bool connected);
    QCoro::Task<void> read();
    // Stores the cursor reached and puts the page's recent events at the top of the feed.
    void commitPage(const QString &userId, const QList<FeedEntry> &fresh);
    QCoro::Task<void> startHub(quint64 generation);
    // Whether the event is to be announced (and remembers it): after a reset in the same read,
    // only when it was not announced yet this session.
    [[nodiscard]] bool firstAnnouncement(const ServerEvent &event, bool afterReset);
    void invalidateAfter(bool reset, bool changed, const QSet<QString> &kinds,
                         const QSet<QString> &jobIds);

    ApiClient &m_api;
    QueryCache &m_cache;
    EventStateStore &m_events;
    Clock &m_clock;
    HubFactory m_hubFactory;
    Notifier m_notifier;

    QString m_userId;
    std::optional<EventState> m_state;
    QHash<QString, qint64> m_seenSnapshot;
    QList<FeedEntry> m_feed;
    // What was announced this session, by kind, job and time (sequences change when the server
    // renumbers): a reset that reads recent events again announces none of them twice.
    QSet<QString> m_announced;
    QList<QString> m_announcedOrder;
    bool m_connected = false;
    bool m_running = false;
    bool m_rerun = false;
    bool m_stopped = true;
    quint64 m_generation = 0;
    qint64 m_startTime = 0;
    int m_readsStarted = 0;
    std::unique_ptr<HubLink> m_hub;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<QueryHandle> m_unread;
};

} // namespace orv

Q_DECLARE_METATYPE(orv::FeedEntry)
