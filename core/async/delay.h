#pragma once

#include "core/time/clock.h"

#include <coroutine>
#include <memory>

namespace orv {

// Suspends the coroutine until the clock's timer fires: `co_await Delay(clock, ms, slot);`.
// The timer lives in `slot`, a local of the waiting coroutine, so dropping the frame cancels it
// (g++ 12 copies awaiters, so the awaiter itself cannot own it). No wait for 0 ms or less.
class Delay final {
public:
    Delay(Clock &clock, qint64 ms, std::unique_ptr<ClockTimer> &slot)
        : m_clock(clock)
        , m_ms(ms)
        , m_slot(slot)
    {
    }
    [[nodiscard]] bool await_ready() const noexcept { return m_ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_slot = m_clock.start(m_ms, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Clock &m_clock;
    qint64 m_ms;
    std::unique_ptr<ClockTimer> &m_slot;
};

} // namespace orv
