#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to its end in a nested event loop and keeps its value or its exception.
// QCoro::waitFor alone never returns when the task throws.
namespace orvtest {

template<typename T>
struct Settled {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    [[nodiscard]] bool failed() const { return error != nullptr; }

    // The exception as E, or nothing when the task succeeded or threw something else.
    template<typename E>
    [[nodiscard]] std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<Settled<T>> capture(QCoro::Task<T> task)
{
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            settled.value = true;
        } else {
            settled.value = co_await task;
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}
} // namespace detail

template<typename T>
Settled<T> settle(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(detail::capture<T>(std::move(task)));
}

} // namespace orvtest
