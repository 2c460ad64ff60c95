#include "core/time/manualclock.h"

#include <algorithm>

namespace orv {

// Holds its state weakly: a timer kept by a coroutine frame may outlive the clock.
class ManualClock::Timer final : public ClockTimer {
public:
    Timer(std::weak_ptr<State> state, Slot slot)
        : m_state(std::move(state))
        , m_slot(slot)
    {
    }
    ~Timer() override
    {
        if (const std::shared_ptr<State> state = m_state.lock())
            state->timers.erase(m_slot);
    }

private:
    std::weak_ptr<State> m_state;
    Slot m_slot;
};

ManualClock::ManualClock(qint64 startMs)
    : m_state(std::make_shared<State>())
{
    m_state->now = startMs;
}

qint64 ManualClock::now() const
{
    return m_state->now;
}

std::unique_ptr<ClockTimer> ManualClock::start(qint64 delayMs, std::function<void()> callback)
{
    const Slot slot{m_state->now + std::max<qint64>(delayMs, 0), m_state->started++};
    m_state->timers.emplace(slot, std::move(callback));
    return std::make_unique<Timer>(m_state, slot);
}

void ManualClock::advance(qint64 ms)
{
    const std::shared_ptr<State> state = m_state;
    const qint64 target = state->now + std::max<qint64>(ms, 0);
    while (!state->timers.empty() && state->timers.begin()->first.first <= target) {
        // Taken out before the call, so the callback may cancel or start timers freely.
        auto node = state->timers.extract(state->timers.begin());
        state->now = node.key().first;
        node.mapped()();
    }
    state->now = target;
}

int ManualClock::pendingTimers() const
{
    return static_cast<int>(m_state->timers.size());
}

} // namespace orv
