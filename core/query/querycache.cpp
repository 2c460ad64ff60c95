/*
 * Keeps one shared entry per key and starts, shares and discards the reads that fill it. When a
 * read is needed, fetch, refetch, invalidate and the calls made for handles go through startRead,
 * and callers await the resulting flight through join. Dropping an entry only takes its flight
 * away, so those already awaiting that read still get its result. Slots of changed run
 * synchronously inside these methods and may alter the entries, so loops over the hash finish
 * before the first signal goes out.
 */
#include "core/query/querycache.h"

#include "core/query/queryentry.h"
#include "core/query/queryhandle.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orv {

QueryCache::QueryCache(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
}

QueryCache::~QueryCache()
{
    // A read waiting to try again would wait for good: its timer needs this cache's event loop
    // turns. Nobody awaits it, so it is ended here; taken off its entry, it stops at once.
    QList<std::shared_ptr<Flight>> retrying;
    for (const EntryPtr &entry : std::as_const(m_entries)) {
        entry->stopTimers();
        if (entry->flight && entry->flight->retryWait && entry->flight->waiters.isEmpty()) {
            retrying.append(entry->flight);
            entry->flight.reset();
        }
    }
    for (const std::shared_ptr<Flight> &flight : std::as_const(retrying)) {
        // The handle is cleared before resuming, because the coroutine may finish and free its
        // frame during the call. The list keeps the flight itself alive meanwhile.
        if (const std::coroutine_handle<> read = std::exchange(flight->retryWait, {}))
            read.resume();
    }
}

std::unique_ptr<QueryHandle> QueryCache::observe(QueryKey key, QueryFunction function,
                                                 QueryOptions options)
{
    auto handle = std::make_unique<QueryHandle>(*this);
    handle->setQuery(std::move(key), std::move(function), std::move(options));
    return handle;
}

// Not a coroutine itself: the entry is looked up and any read is requested during the call, so the
// key reference need not outlive it.
QCoro::Task<QVariant> QueryCache::fetch(const QueryKey &key, QueryFunction function,
                                        QueryOptions options)
{
    const EntryPtr entry = ensure(key);
    entry->function = function;
    entry->retry = options.retry;
    // The longest time asked for wins. An entry starts at 300000 ms; asking for 60000 changes
    // nothing, asking for 600000 raises it.
    entry->keepUnusedMs = std::max(entry->keepUnusedMs, options.keepUnusedMs);
    if (!stale(*entry, options.staleTimeMs)) {
        scheduleRemoval(entry);
        // A fresh answer is wrapped in a flight that is already done, so cached and newly read
        // answers reach the caller through the same join.
        auto answered = std::make_shared<Flight>();
        answered->done = true;
        answered->value = entry->data;
        return join(std::move(answered));
    }
    return join(startRead(entry, std::move(function), std::move(options.retry)));
}

QCoro::Task<QVariant> QueryCache::refetch(const QueryKey &key)
{
    const EntryPtr entry = m_entries.value(key);
    if (const QueryHandle *observer = entry ? enabledObserver(*entry) : nullptr)
        return join(startRead(entry, observer->m_function, observer->m_options.retry));
    // A disabled handle still counts here, since reconfigure stored its function in the entry.
    if (!entry || !entry->function)
        return failed(std::make_exception_ptr(std::logic_error("query key without a function")));
    return join(startRead(entry, entry->function, entry->retry));
}

void QueryCache::invalidate(const QueryKey &prefix)
{
    // Reading and emitting below can run code that inserts or removes entries, which would break
    // an iterator into the hash. The copied pointers also keep removed entries alive until the
    // loop ends.
    std::vector<EntryPtr> matching;
    for (const EntryPtr &entry : std::as_const(m_entries)) {
        if (keyStartsWith(entry->key, prefix))
            matching.push_back(entry);
    }
    for (const EntryPtr &entry : matching) {
        // A slot of an earlier `changed` may have removed it.
        if (!isCurrent(entry))
            continue;
        entry->invalidated = true;
        if (entry->flight) {
            // No second read is started beside the running one; the flag records that its answer
            // may be outdated.
            entry->invalidatedDuringRead = true;
            Q_EMIT changed(entry->key);
        } else if (const QueryHandle *observer = enabledObserver(*entry)) {
            startRead(entry, observer->m_function, observer->m_options.retry);
        } else {
            Q_EMIT changed(entry->key);
        }
    }
}

QCoro::Task<> QueryCache::whenIdle(QueryKey prefix)
{
    // The cache may be destroyed while this coroutine is suspended, so the pointer is tested
    // before any member is touched again. The prefix is taken by value because it must survive the
    // suspension too.
    const QPointer<QueryCache> self(this);
    // Being woken does not prove that the reads are over: drop wakes the waiters whichever keys it
    // removed, and a new read may have begun. Hence the check is repeated after each wait.
    while (self && isFetching(prefix)) {
        WaitList::Wait wait(m_idleWaiters);
        co_await wait;
    }
}

void QueryCache::setData(const QueryKey &key, QVariant value)
{
    const EntryPtr entry = ensure(key);
    entry->data = std::move(value);
    entry->hasData = true;
    entry->updatedAt = m_clock->now();
    entry->error = nullptr;
    entry->failureCount = 0;
    entry->invalidated = false;
    scheduleRemoval(entry);
    // A slot may remove the entry during this signal; the local pointer keeps the key that is
    // passed by reference valid.
    Q_EMIT changed(entry->key);
}

void QueryCache::remove(const QueryKey &prefix)
{
    drop([&prefix](const QueryKey &key) { return keyStartsWith(key, prefix); });
}

void QueryCache::removeAllExcept(const QList<QueryKey> &keep)
{
    drop([&keep](const QueryKey &key) {
        return std::none_of(keep.cbegin(), keep.cend(),
                            [&key](const QueryKey &prefix) { return keyStartsWith(key, prefix); });
    });
}

QueryState QueryCache::state(const QueryKey &key) const
{
    QueryState state;
    if (const EntryPtr entry = m_entries.value(key)) {
        state.data = entry->data;
        state.hasData = entry->hasData;
        state.error = entry->error;
        state.updatedAt = entry->updatedAt;
        state.fetching = entry->flight != nullptr;
        state.invalidated = entry->invalidated;
        state.failureCount = entry->failureCount;
        state.observers = static_cast<int>(entry->observers.size());
    }
    return state;
}

bool QueryCache::isStale(const QueryKey &key, qint64 staleTimeMs) const
{
    const EntryPtr entry = m_entries.value(key);
    return !entry || stale(*entry, staleTimeMs);
}

bool QueryCache::isFetching(const QueryKey &prefix) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&prefix](const EntryPtr &entry) {
        return entry->flight && keyStartsWith(entry->key, prefix);
    });
}

void QueryCache::attach(QueryHandle *handle)
{
    const EntryPtr entry = ensure(handle->m_key);
    entry->observers.append(handle);
    // An observed entry must not be removed for lack of use, so a pending removal is cancelled.
    entry->removalTimer.reset();
    reconfigure(handle);
}

void QueryCache::reconfigure(QueryHandle *handle)
{
    const EntryPtr entry = m_entries.value(handle->m_key);
    if (!entry)
        return;
    // The handle configured last decides the function and retry rule, whereas the keep time can
    // only grow.
    entry->function = handle->m_function;
    entry->retry = handle->m_options.retry;
    entry->keepUnusedMs = std::max(entry->keepUnusedMs, handle->m_options.keepUnusedMs);
    updateInterval(entry);
}

// Looks the entry up by the handle's present key, so a handle that switches keys must detach
// before it overwrites m_key.
void QueryCache::detach(QueryHandle *handle)
{
    const EntryPtr entry = m_entries.value(handle->m_key);
    if (!entry)
        return;
    entry->observers.removeOne(handle);
    updateInterval(entry);
    scheduleRemoval(entry);
}

void QueryCache::readIfStale(QueryHandle *handle)
{
    const EntryPtr entry = m_entries.value(handle->m_key);
    // A read already running will serve this handle as well, so none is requested.
    if (entry && handle->m_options.enabled && !entry->flight
        && stale(*entry, handle->m_options.staleTimeMs))
        startRead(entry, handle->m_function, handle->m_options.retry);
}

// Unlike readIfStale, ignores both the age of the answer and whether the handle is enabled.
std::shared_ptr<QueryCache::Flight> QueryCache::readFor(QueryHandle *handle)
{
    return startRead(ensure(handle->m_key), handle->m_function, handle->m_options.retry);
}

QueryCache::EntryPtr QueryCache::ensure(const QueryKey &key)
{
    // operator[] inserts a null pointer for an unknown key, which is filled in at once. The
    // reference is good only until the hash changes, so callers get a copy of the pointer.
    EntryPtr &entry = m_entries[key];
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->key = key;
    }
    return entry;
}

bool QueryCache::isCurrent(const EntryPtr &entry) const
{
    // Compares the entry itself, not just its key: after a removal the same key may have a new
    // entry, and work begun for the old one must not count as current.
    return m_entries.value(entry->key) == entry;
}

bool QueryCache::stale(const Entry &entry, qint64 staleTimeMs) const
{
    if (!entry.hasData || entry.invalidated)
        return true;
    // The limit itself is already stale: with updatedAt 5000 and a fresh time of 10000, the answer
    // is fresh at 14999 and stale at 15000.
    return staleTimeMs != QueryOptions::kNever && m_clock->now() - entry.updatedAt >= staleTimeMs;
}

QueryHandle *QueryCache::enabledObserver(const Entry &entry)
{
    // The latest one: its function belongs to the screen shown now.
    for (auto it = entry.observers.crbegin(); it != entry.observers.crend(); ++it) {
        if ((*it)->m_options.enabled)
            return *it;
    }
    return nullptr;
}

void QueryCache::drop(const std::function<bool(const QueryKey &)> &which)
{
    std::vector<QueryKey> dropped;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!which(it.key())) {
            ++it;
            continue;
        }
        Entry &entry = **it;
        dropped.push_back(entry.key);
        // Without its flight the entry no longer counts as fetching, and a later read starts
        // afresh instead of joining the discarded one.
        entry.flight.reset();
        entry.invalidatedDuringRead = false;
        if (entry.observers.isEmpty()) {
            entry.stopTimers();
            it = m_entries.erase(it);
            continue;
        }
        // Its handles stay registered and see it empty.
        entry.data = QVariant();
        entry.hasData = false;
        entry.error = nullptr;
        entry.updatedAt = 0;
        entry.failureCount = 0;
        entry.invalidated = false;
        ++it;
    }
    // Only the copied keys are used here, since the entries may be erased by now and slots may
    // change the hash.
    for (const QueryKey &key : dropped)
        Q_EMIT changed(key);
    wakeIdleWaiters();
}

} // namespace orv
