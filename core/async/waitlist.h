#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace orv {

// Coroutines parked until somebody resumes them all: `co_await WaitList::Wait(list);` parks,
// `list.resumeAll()` resumes every parked one, in the order they parked, synchronously. The
// list must outlive its waiters or be resumed first. UI thread only.
class WaitList final {
public:
    class Wait {
    public:
        explicit Wait(WaitList &list)
            : m_list(list)
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { m_list.m_waiters.push_back(waiting); }
        void await_resume() const noexcept {}

    private:
        WaitList &m_list;
    };

    [[nodiscard]] bool isEmpty() const { return m_waiters.empty(); }
    // Resumes the waiters parked so far; those parking again while this runs wait for the next.
    void resumeAll()
    {
        for (const std::coroutine_handle<> waiting : std::exchange(m_waiters, {}))
            waiting.resume();
    }

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace orv
