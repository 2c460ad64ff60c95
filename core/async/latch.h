#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <coroutine>
#include <memory>
#include <utility>

namespace orv {

// A one-shot event one coroutine can wait for (`co_await latch;`). Copies share the event.
// Opening it resumes the waiter later from the event loop, never inside open(), so whatever
// opens it (a socket's signal handler, stop()) is not re-entered. UI thread only.
class Latch final {
public:
    Latch()
        : m_state(std::make_shared<State>())
    {
    }

    void open() const
    {
        if (m_state->open)
            return;
        m_state->open = true;
        if (const std::coroutine_handle<> waiter = std::exchange(m_state->waiter, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
    [[nodiscard]] bool isOpen() const { return m_state->open; }

    [[nodiscard]] bool await_ready() const noexcept { return m_state->open; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { m_state->waiter = waiter; }
    void await_resume() const noexcept {}

private:
    struct State {
        bool open = false;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orv
