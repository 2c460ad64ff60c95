#pragma once

#include "realtime/feed/hublink.h"

#include <stdexcept>

namespace orvtest {

// A push connection that connects (or fails) at once and is driven by the test: it drops and
// comes back when told, and counts its starts.
class FakeHub final : public orv::HubLink {
public:
    [[nodiscard]] State state() const override { return m_state; }
    QCoro::Task<void> start() override
    {
        ++starts;
        if (fail)
            throw std::runtime_error("hub down");
        m_state = State::Connected;
        co_return;
    }
    void stop() override { m_state = State::Disconnected; }
    void drop()
    {
        m_state = State::Reconnecting;
        Q_EMIT reconnecting();
    }
    void back()
    {
        m_state = State::Connected;
        Q_EMIT reconnected();
    }

    bool fail = false;
    int starts = 0;

private:
    State m_state = State::Disconnected;
};

} // namespace orvtest
