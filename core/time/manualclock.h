#pragma once

#include "core/time/clock.h"

#include <map>
#include <memory>
#include <utility>

namespace orv {

// A clock that moves only when told to: for tests of anything timed through Clock. Timers
// fire synchronously inside advance(), in the order they fall due (timers due at the same moment
// in the order they were started); a timer started by a callback fires within the same advance()
// when it falls due before its end. UI thread only.
class ManualClock final : public Clock {
public:
    // The start time; any fixed moment works, tests only look at differences.
    static constexpr qint64 kDefaultStart = 1'700'000'000'000;

    explicit ManualClock(qint64 startMs = kDefaultStart);

    [[nodiscard]] qint64 now() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> start(qint64 delayMs,
                                                    std::function<void()> callback) override;

    // Moves time forward by `ms` (not below 0), firing the timers that fall due on the way.
    void advance(qint64 ms);
    // Timers started and neither fired nor cancelled.
    [[nodiscard]] int pendingTimers() const;

private:
    using Slot = std::pair<qint64, quint64>; // due time, start order
    struct State {
        qint64 now = 0;
        quint64 started = 0;
        std::map<Slot, std::function<void()>> timers;
    };
    class Timer;

    std::shared_ptr<State> m_state;
};

} // namespace orv
