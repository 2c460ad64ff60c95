#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace orv {

// Lets `task` run to its end with nobody awaiting it: the one way the interface starts async
// work (a button's action, a timer's read). A failure is handed to `onFailure` when one is given
// and is otherwise dropped; it never reaches the event loop. UI thread only.
void runDetached(QCoro::Task<void> task,
                 std::function<void(std::exception_ptr)> onFailure = {});

} // namespace orv
