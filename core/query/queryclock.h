#pragma once

#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

namespace orv {

// A pending one-shot timer. Destroying it cancels the timer; it may be destroyed from inside its
// own callback.
class QueryTimer {
public:
    QueryTimer() = default;
    QueryTimer(const QueryTimer &) = delete;
    QueryTimer &operator=(const QueryTimer &) = delete;
    virtual ~QueryTimer() = default;
};

// The time source of the query cache: the current time and one-shot timers. Every wait of the
// cache (retry delays, refetch intervals, removal of unused entries) goes through it, so tests
// drive time with ManualQueryClock instead of waiting. UI thread only.
class QueryClock {
public:
    QueryClock() = default;
    QueryClock(const QueryClock &) = delete;
    QueryClock &operator=(const QueryClock &) = delete;
    virtual ~QueryClock() = default;

    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 now() const = 0;
    // Calls `callback` once, `delayMs` from now, from the event loop (or from advance() of a
    // manual clock), unless the returned timer is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<QueryTimer> start(qint64 delayMs,
                                                            std::function<void()> callback) = 0;
};

// Wall-clock time and QTimer.
class SystemQueryClock final : public QueryClock {
public:
    [[nodiscard]] qint64 now() const override;
    [[nodiscard]] std::unique_ptr<QueryTimer> start(qint64 delayMs,
                                                    std::function<void()> callback) override;
};

} // namespace orv
