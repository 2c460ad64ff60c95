#pragma once

#include "core/async/waitlist.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

// At most one run of a piece of async work at a time: whoever asks while a run is going joins it
// and gets the same value or the same failure, instead of starting a second one. A run started
// after the last one ended is a fresh one. UI thread only; the object may be destroyed while a
// run is going (the run and its joiners keep what they share).
template<typename T>
class SingleFlight final {
public:
    [[nodiscard]] bool isRunning() const { return m_current != nullptr; }

    // Runs `work` unless a run is going, and hands out its outcome. `work` must outlive the
    // await: keep it in a named local of the caller (g++ 12 mishandles class-type temporaries
    // made inside a co_await expression, a converted lambda among them).
    [[nodiscard]] QCoro::Task<T> run(const std::function<QCoro::Task<T>()> &work)
    {
        std::shared_ptr<Flight> flight = m_current;
        if (flight) {
            // Joined: parked until the running one ends, then its outcome.
            while (!flight->done) {
                WaitList::Wait wait(flight->waiters);
                co_await wait;
            }
        } else {
            flight = std::make_shared<Flight>();
            m_current = flight;
            try {
                T value = co_await work();
                flight->value = std::move(value);
            } catch (...) {
                flight->error = std::current_exception();
            }
            flight->done = true;
            if (m_current == flight)
                m_current.reset();
            flight->waiters.resumeAll();
        }
        if (flight->error)
            std::rethrow_exception(flight->error);
        // A copy: QCoro moves whatever lvalue it is given, and the joiners read it too.
        co_return T(*flight->value);
    }

private:
    struct Flight {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        WaitList waiters;
    };

    std::shared_ptr<Flight> m_current;
};

} // namespace orv
