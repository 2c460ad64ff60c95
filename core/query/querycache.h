#pragma once

// moc (Qt 6.4) cannot parse the standard library behind <coroutine>.
#ifndef Q_MOC_RUN
#include "core/async/waitlist.h"
#endif

#include "core/query/queryoptions.h"
#include "core/time/clock.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <coroutine>
#include <memory>
#include <vector>

namespace orv {

class QueryHandle;

// A snapshot of what the cache holds for one key.
struct QueryState {
    QVariant data;
    // Whether `data` is an answer (an answer may itself be an empty QVariant).
    bool hasData = false;
    // The failure of the last read, after its retries; cleared by a successful read. A failed
    // read keeps the earlier answer in `data`.
    std::exception_ptr error;
    // When `data` arrived (Clock::now()); 0 without data.
    qint64 updatedAt = 0;
    // A read is running, retry waits included.
    bool fetching = false;
    // Marked stale by invalidate() since the last answer.
    bool invalidated = false;
    // Failed attempts of the running or last read.
    int failureCount = 0;
    int observers = 0;
};

// The one cache of server reads of the program. Screens observe keys through QueryHandle and
// never call the API client for reads themselves.
//
// Every key has one entry: its answer, its failure, whether a read runs, and when the answer
// arrived. Concurrent reads of one key share one call of the query function. A failed read is
// tried again after the waits of its RetryPolicy (1 s and 2 s unless told otherwise); only the
// last failure becomes the entry's error. Reads start only on observe, fetch, refetch,
// invalidate and refetch intervals, never because the window regains focus. Entries nobody
// observes are dropped after their `keepUnusedMs`.
//
// Created once at start-up, before the services that read through it; it owns its entries and
// shares the clock. Handles may outlive it.
//
// Writes do not go through the cache: callers send them through the API client once (never
// retried) and then call setData() with the server's answer or invalidate() the keys it affects.
//
// Thread: UI thread only. `changed` fires synchronously whenever an entry's state changes (a read
// starts, fails an attempt, ends; setData; invalidate; removal). Query functions are called from
// inside the cache's calls (observe, fetch, invalidate, a timer), so they must not assume a clean
// stack; they are called with the entry already marked as fetching.
class QueryCache final : public QObject {
    Q_OBJECT
public:
    // Without a clock, the system clock.
    explicit QueryCache(std::shared_ptr<Clock> clock = {}, QObject *parent = nullptr);
    ~QueryCache() override;

    [[nodiscard]] Clock &clock() const { return *m_clock; }

    // A handle observing `key` (see QueryHandle): it reads the key at once unless the entry holds
    // an answer that is fresh under `options`.
    [[nodiscard]] std::unique_ptr<QueryHandle> observe(QueryKey key, QueryFunction function,
                                                       QueryOptions options = {});

    // The answer of `key`: the cached one while fresh under `options.staleTimeMs`, otherwise
    // the result of a read (joining one already running). Throws the read's last failure.
    [[nodiscard]] QCoro::Task<QVariant> fetch(const QueryKey &key, QueryFunction function,
                                              QueryOptions options = {});
    // Reads `key` again whatever its age (joining a read already running), with the function of
    // an enabled observer, else the one last given for the key. Throws the read's last failure,
    // or std::logic_error when the key was never given a function.
    [[nodiscard]] QCoro::Task<QVariant> refetch(const QueryKey &key);

    // Marks stale every entry whose key begins with `prefix` (the empty prefix: all of them) and
    // reads again at once those an enabled handle observes. A read already running finishes, and
    // an observed entry is then read once more, since its answer may predate the change.
    void invalidate(const QueryKey &prefix);
    // Completes when no entry whose key begins with `prefix` is being read; never throws. After
    // invalidate(), it waits for the new answers of the observed entries.
    [[nodiscard]] QCoro::Task<> whenIdle(QueryKey prefix);

    // Stores an answer as if a read had just returned it (fresh, no error). A read already
    // running still stores its own answer when it ends.
    void setData(const QueryKey &key, QVariant value);

    // Forgets every entry whose key begins with `prefix` (the empty prefix: all of them). The
    // answer of a read still running is discarded (its callers still get it). Observed entries
    // stay registered but empty, and are read again only when asked (refetch, invalidate).
    void remove(const QueryKey &prefix);
    // Forgets every entry except those whose key begins with one of `keep` (sign-out keeps
    // {"client-config"}).
    void removeAllExcept(const QList<QueryKey> &keep);

    [[nodiscard]] QueryState state(const QueryKey &key) const;
    [[nodiscard]] bool contains(const QueryKey &key) const { return m_entries.contains(key); }
    [[nodiscard]] QList<QueryKey> keys() const { return m_entries.keys(); }
    // Whether `key` would be read again by a new observer with this fresh time.
    [[nodiscard]] bool isStale(const QueryKey &key,
                               qint64 staleTimeMs = QueryOptions{}.staleTimeMs) const;
    [[nodiscard]] bool isFetching(const QueryKey &prefix) const;

Q_SIGNALS:
    void changed(const QStringList &key);

private:
    friend class QueryHandle;
    struct Entry;
    struct Flight;
    using EntryPtr = std::shared_ptr<Entry>;

    // For QueryHandle.
    void attach(QueryHandle *handle);
    void reconfigure(QueryHandle *handle);
    void detach(QueryHandle *handle);
    void readIfStale(QueryHandle *handle);
    [[nodiscard]] std::shared_ptr<Flight> readFor(QueryHandle *handle);
    [[nodiscard]] static QCoro::Task<QVariant> join(std::shared_ptr<Flight> flight);
    [[nodiscard]] static QCoro::Task<QVariant> failed(std::exception_ptr failure);

    [[nodiscard]] EntryPtr ensure(const QueryKey &key);
    [[nodiscard]] bool isCurrent(const EntryPtr &entry) const;
    [[nodiscard]] bool stale(const Entry &entry, qint64 staleTimeMs) const;
    [[nodiscard]] static QueryHandle *enabledObserver(const Entry &entry);
    std::shared_ptr<Flight> startRead(const EntryPtr &entry, QueryFunction function,
                                      RetryPolicy retry);
    QCoro::Task<> run(EntryPtr entry, std::shared_ptr<Flight> flight, QueryFunction function,
                      RetryPolicy retry);
    void finishRead(const EntryPtr &entry, const std::shared_ptr<Flight> &flight);
    void drop(const std::function<bool(const QueryKey &)> &which);
    void updateInterval(const EntryPtr &entry);
    void armInterval(const EntryPtr &entry);
    void scheduleRemoval(const EntryPtr &entry);
    void wakeIdleWaiters();

    std::shared_ptr<Clock> m_clock;
    QHash<QueryKey, EntryPtr> m_entries;
    WaitList m_idleWaiters;
};

} // namespace orv
