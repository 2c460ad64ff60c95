/*
 * Wraps a task in coroutines whose frames hold it and its callbacks until it ends. The context
 * overload adds its lifetime checks, then goes through the plain one.
 */
#include "core/async/detached.h"

namespace orv {

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure)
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

// A failed task skips onSuccess and carries its exception on to guarded(); one thrown by onSuccess
// takes the same path, so it reaches onFailure too.
QCoro::Task<void> thenIfAlive(QCoro::Task<void> task, QPointer<const QObject> context,
                              std::function<void()> onSuccess)
{
    co_await std::move(task);
    if (context && onSuccess)
        onSuccess();
}

} // namespace

void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure)
{
    // QCoro tasks start at once and keep running when their handle is dropped.
    (void)guarded(std::move(task), std::move(onFailure));
}

void runDetached(QCoro::Task<void> task, const QObject *context, std::function<void()> onSuccess,
                 std::function<void(std::exception_ptr)> onFailure)
{
    // Becomes null when the context is destroyed; a context that is null from the start silences
    // both callbacks.
    QPointer<const QObject> guard(context);
    runDetached(thenIfAlive(std::move(task), guard, std::move(onSuccess)),
                [guard, onFailure = std::move(onFailure)](std::exception_ptr failure) {
                    if (guard && onFailure)
                        onFailure(failure);
                });
}

} // namespace orv
