#pragma once

#include <coroutine>

// The entry and read records of QueryCache, shared by its two source files.

#include "core/query/querycache.h"

#include <QtCore/QList>

namespace orv {

// One read of a key, shared by everyone who asks while it runs.
struct QueryCache::Flight {
    bool done = false;
    QVariant value;
    std::exception_ptr error;
    WaitList waiters;
    // The read, while it waits to try again.
    std::coroutine_handle<> retryWait;
};

struct QueryCache::Entry {
    QueryKey key;
    QVariant data;
    bool hasData = false;
    std::exception_ptr error;
    qint64 updatedAt = 0;
    int failureCount = 0;
    bool invalidated = false;
    // Invalidated while a read ran: that read's answer may predate the change.
    bool invalidatedDuringRead = false;
    // The function and retry rule last given for the key, for refetch() without an observer.
    QueryFunction function;
    RetryPolicy retry;
    // An answer put in by setData, with nobody observing yet, is kept as long as any other.
    qint64 keepUnusedMs = QueryOptions().keepUnusedMs;
    QList<QueryHandle *> observers;
    std::shared_ptr<Flight> flight;
    qint64 intervalMs = 0;
    std::unique_ptr<ClockTimer> intervalTimer;
    std::unique_ptr<ClockTimer> removalTimer;

    // Timers call back into the cache, and a running read may keep a dropped entry alive.
    void stopTimers()
    {
        intervalTimer.reset();
        removalTimer.reset();
    }
};

} // namespace orv
