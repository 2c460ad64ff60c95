#pragma once

#include <QtCore/QLockFile>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orv {

// The per-user lock "orv-token-refresh" that lets one running copy of the program refresh the
// tokens at a time. A lock file in the runtime folder: it counts as held exactly while its
// owner process lives, so a crash never leaves it stuck.
class RefreshLock final {
public:
    static constexpr int kWaitLimitMs = 30'000;

    // Waits (without blocking the event loop) until the lock is ours. Resolves to nothing when
    // the lock cannot be had within the wait limit or the folder is unusable: the caller then
    // refreshes without it.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<RefreshLock>> acquire();

    explicit RefreshLock(std::unique_ptr<QLockFile> file);
    ~RefreshLock();

private:
    std::unique_ptr<QLockFile> m_file;
};

} // namespace orv
