// How QueryCache reads a key: one shared read per key with its retries, the refetch interval
// and the removal of unused entries.

#include "core/query/querycache.h"

#include "core/query/queryentry.h"
#include "core/query/queryhandle.h"

#include <QtCore/QPointer>

#include <utility>

namespace orv {

namespace {

// The wait before another attempt, like Delay, but with the waiting read kept in its flight, so
// the cache can end the wait when it goes away (a clock timer would never fire then).
struct RetryWait {
    Clock &clock;
    qint64 ms;
    std::unique_ptr<ClockTimer> &slot;
    // The flight's retryWait.
    std::coroutine_handle<> &held;

    [[nodiscard]] bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        held = waiting;
        // The timer lives in the waiting frame, which also keeps the flight alive.
        slot = clock.start(ms, [held = &held] {
            if (const std::coroutine_handle<> read = std::exchange(*held, {}))
                read.resume();
        });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<QVariant> QueryCache::join(std::shared_ptr<Flight> flight)
{
    if (!flight->done) {
        WaitList::Wait wait(flight->waiters);
        co_await wait;
    }
    if (flight->error)
        std::rethrow_exception(flight->error);
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, and every waiter of the
    // flight needs the value.
    co_return QVariant(flight->value);
}

QCoro::Task<QVariant> QueryCache::failed(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    co_return QVariant();
}

std::shared_ptr<QueryCache::Flight> QueryCache::startRead(const EntryPtr &entry,
                                                          QueryFunction function, RetryPolicy retry)
{
    if (entry->flight)
        return entry->flight;
    auto flight = std::make_shared<Flight>();
    entry->flight = flight;
    entry->failureCount = 0;
    // With no answer to show, a new read means loading again rather than the old failure.
    if (!entry->hasData)
        entry->error = nullptr;
    entry->removalTimer.reset();
    Q_EMIT changed(entry->key);
    // Runs on by itself; everyone interested waits on the flight.
    run(entry, flight, std::move(function), std::move(retry));
    return flight;
}

QCoro::Task<> QueryCache::run(EntryPtr entry, std::shared_ptr<Flight> flight,
                              QueryFunction function, RetryPolicy retry)
{
    const QPointer<QueryCache> self(this);
    const std::shared_ptr<Clock> clock = m_clock;
    std::unique_ptr<ClockTimer> timer;
    for (qsizetype attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            flight->value = co_await function();
        } catch (...) {
            failure = std::current_exception();
        }
        flight->error = failure;
        if (!failure || !self || entry->flight != flight)
            break;
        entry->failureCount = static_cast<int>(attempt + 1);
        if (attempt >= retry.delaysMs.size() || !retry.allows(failure))
            break;
        Q_EMIT changed(entry->key);
        RetryWait wait{*clock, retry.delaysMs.at(attempt), timer, flight->retryWait};
        co_await wait;
        // Removed while waiting: nobody would see the answer.
        if (!self || entry->flight != flight)
            break;
    }
    flight->done = true;
    if (self)
        finishRead(entry, flight);
    flight->waiters.resumeAll();
    if (self)
        wakeIdleWaiters();
}

void QueryCache::finishRead(const EntryPtr &entry, const std::shared_ptr<Flight> &flight)
{
    if (entry->flight != flight)
        return;
    entry->flight.reset();
    const bool readAgain = std::exchange(entry->invalidatedDuringRead, false);
    if (!flight->error) {
        entry->data = flight->value;
        entry->hasData = true;
        entry->updatedAt = m_clock->now();
        entry->error = nullptr;
        entry->failureCount = 0;
        entry->invalidated = readAgain;
    } else {
        entry->error = flight->error;
    }
    const QueryHandle *observer = readAgain ? enabledObserver(*entry) : nullptr;
    if (observer && isCurrent(entry)) {
        startRead(entry, observer->m_function, observer->m_options.retry);
        return;
    }
    scheduleRemoval(entry);
    Q_EMIT changed(entry->key);
}

void QueryCache::updateInterval(const EntryPtr &entry)
{
    qint64 every = 0;
    for (const QueryHandle *observer : std::as_const(entry->observers)) {
        const qint64 ms = observer->m_options.refetchIntervalMs;
        if (observer->m_options.enabled && ms > 0 && (every == 0 || ms < every))
            every = ms;
    }
    // An unchanged period keeps its phase, so repeated option updates do not postpone it.
    if (every == entry->intervalMs)
        return;
    entry->intervalMs = every;
    armInterval(entry);
}

void QueryCache::armInterval(const EntryPtr &entry)
{
    entry->intervalTimer.reset();
    if (entry->intervalMs <= 0)
        return;
    entry->intervalTimer = m_clock->start(entry->intervalMs, [this, weak = std::weak_ptr(entry)] {
        const EntryPtr current = weak.lock();
        if (!current)
            return;
        QueryCache *cache = this;
        if (const QueryHandle *observer = enabledObserver(*current); observer && !current->flight)
            cache->startRead(current, observer->m_function, observer->m_options.retry);
        cache->armInterval(current);
    });
}

void QueryCache::scheduleRemoval(const EntryPtr &entry)
{
    entry->removalTimer.reset();
    if (!entry->observers.isEmpty() || entry->flight || entry->keepUnusedMs == QueryOptions::kNever)
        return;
    entry->removalTimer = m_clock->start(entry->keepUnusedMs, [this, weak = std::weak_ptr(entry)] {
        QueryCache *cache = this;
        const EntryPtr current = weak.lock();
        if (!current || !cache->isCurrent(current) || !current->observers.isEmpty()
            || current->flight)
            return;
        current->stopTimers();
        cache->m_entries.remove(current->key);
        Q_EMIT cache->changed(current->key);
    });
}

void QueryCache::wakeIdleWaiters()
{
    m_idleWaiters.resumeAll();
}

} // namespace orv
