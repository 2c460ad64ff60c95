#pragma once

#include "core/api/apierror.h"
#include "core/query/querycache.h"
#include "core/time/manualclock.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

// A stand-in for the server behind one query key. It records when its query function is called,
// and answers either at once (answerAtOnce) or when the test calls answer()/fail(), oldest call
// first. It must outlive the cache reads it serves.
class FakeSource {
public:
    explicit FakeSource(const orv::Clock &clock)
        : m_clock(clock)
        , m_start(clock.now())
    {
    }

    // Calls still waiting end as cancelled, so the reads awaiting them finish.
    ~FakeSource()
    {
        while (!m_pending.empty())
            fail(std::make_exception_ptr(orv::CancelledError()));
    }
    FakeSource(const FakeSource &) = delete;
    FakeSource &operator=(const FakeSource &) = delete;

    // Every later call returns what `reply` returns, or fails with what it throws.
    void answerAtOnce(std::function<QVariant()> reply) { m_reply = std::move(reply); }
    // Every later call waits for answer() or fail().
    void answerLater() { m_reply = nullptr; }

    [[nodiscard]] orv::QueryFunction function()
    {
        return [this]() -> QCoro::Task<QVariant> {
            m_calls.append(m_clock.now() - m_start);
            if (m_reply)
                co_return m_reply();
            auto call = std::make_shared<Pending>();
            m_pending.push_back(call);
            const Awaiter awaiter{call};
            co_return co_await awaiter;
        };
    }

    // Call times, in ms since the source was made.
    [[nodiscard]] const QList<qint64> &calls() const { return m_calls; }
    [[nodiscard]] int waiting() const { return static_cast<int>(m_pending.size()); }

    void answer(QVariant value) { settle(std::move(value), nullptr); }
    void fail(std::exception_ptr error) { settle({}, std::move(error)); }

private:
    struct Pending {
        std::coroutine_handle<> waiting;
        bool done = false;
        QVariant value;
        std::exception_ptr error;
    };
    struct Awaiter {
        std::shared_ptr<Pending> call;
        [[nodiscard]] bool await_ready() const noexcept { return call->done; }
        void await_suspend(std::coroutine_handle<> waiting) const { call->waiting = waiting; }
        QVariant await_resume() const
        {
            if (call->error)
                std::rethrow_exception(call->error);
            return call->value;
        }
    };

    void settle(QVariant value, std::exception_ptr error)
    {
        if (m_pending.empty())
            return;
        const std::shared_ptr<Pending> call = m_pending.front();
        m_pending.pop_front();
        call->done = true;
        call->value = std::move(value);
        call->error = std::move(error);
        if (call->waiting)
            call->waiting.resume();
    }

    const orv::Clock &m_clock;
    qint64 m_start;
    std::function<QVariant()> m_reply;
    std::deque<std::shared_ptr<Pending>> m_pending;
    QList<qint64> m_calls;
};

// A failure of the API client with this HTTP status (0: no response).
inline std::exception_ptr apiFailure(int status)
{
    using namespace Qt::StringLiterals;
    return std::make_exception_ptr(orv::ApiError(u"network"_s, QString(), status));
}

// Replies for FakeSource::answerAtOnce.
inline std::function<QVariant()> failing(std::exception_ptr failure)
{
    return [failure]() -> QVariant { std::rethrow_exception(failure); };
}

inline std::function<QVariant()> answering(QVariant value)
{
    return [value] { return value; };
}

// Answers with the number of the call: 1, 2, ...
inline std::function<QVariant()> counting()
{
    return [count = 0]() mutable { return QVariant(++count); };
}

// A cache on a clock that moves only when the test says so.
struct Fixture {
    std::shared_ptr<orv::ManualClock> clock = std::make_shared<orv::ManualClock>();
    orv::QueryCache cache{clock};
};
