#include "core/async/detached.h"

namespace orv {

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task,
                          std::function<void(std::exception_ptr)> onFailure)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && onFailure)
        onFailure(failure);
}

} // namespace

void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure)
{
    // QCoro tasks start at once and keep running when their handle is dropped.
    (void)guarded(std::move(task), std::move(onFailure));
}

} // namespace orv
