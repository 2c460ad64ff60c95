#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>

namespace orv {

// Lets `task` run to its end with nobody awaiting it: the one way the interface starts async
// work (a button's action, a timer's read). A failure is handed to `onFailure` when one is given
// and is otherwise dropped; it never reaches the event loop. UI thread only.
void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure = {});

// The same for work whose outcome belongs to `context` (a screen, a dialog): `onSuccess` or
// `onFailure` runs only while `context` still exists, so a screen closed while its request runs
// is never touched again. The task itself should not use `context` after its own awaits; keep
// such steps in the continuations.
void runDetached(QCoro::Task<void> task, const QObject *context, std::function<void()> onSuccess,
                 std::function<void(std::exception_ptr)> onFailure = {});

// With a value: `onSuccess` receives it, under the same rule.
template<typename T>
void runDetached(QCoro::Task<T> task, const QObject *context,
                 std::type_identity_t<std::function<void(T)>> onSuccess,
                 std::function<void(std::exception_ptr)> onFailure = {})
{
    runDetached(
        [](QCoro::Task<T> task, QPointer<const QObject> context,
           std::function<void(T)> onSuccess) -> QCoro::Task<void> {
            T value = co_await std::move(task);
            if (context && onSuccess)
                onSuccess(std::move(value));
        }(std::move(task), QPointer<const QObject>(context), std::move(onSuccess)),
        [context = QPointer<const QObject>(context),
         onFailure = std::move(onFailure)](std::exception_ptr failure) {
            if (context && onFailure)
                onFailure(failure);
        });
}

} // namespace orv
