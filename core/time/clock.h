#pragma once

#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

namespace orv {

// A pending one-shot timer. Destroying it cancels the timer; it may be destroyed from inside its
// own callback.
class ClockTimer {
public:
    ClockTimer() = default;
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;
    virtual ~ClockTimer() = default;
};

// The time source of the query cache: the current time and one-shot timers. Every wait of the
// cache (retry delays, refetch intervals, removal of unused entries) goes through it, so tests
// drive time with ManualClock instead of waiting. UI thread only.
class Clock {
public:
    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 now() const = 0;
    // Calls `callback` once, `delayMs` from now, from the event loop (or from advance() of a
    // manual clock), unless the returned timer is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> start(qint64 delayMs,
                                                            std::function<void()> callback) = 0;
};

// Wall-clock time and QTimer.
class SystemClock final : public Clock {
public:
    [[nodiscard]] qint64 now() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> start(qint64 delayMs,
                                                    std::function<void()> callback) override;
};

} // namespace orv
