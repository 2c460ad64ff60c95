#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orv {

class Clock;

// The per-user lock "orv-token-refresh" that lets one running copy of the program refresh the
// tokens at a time. A lock file in the runtime folder: it counts as held exactly while its
// owner process lives, so a crash never leaves it stuck.
class RefreshLock final {
public:
    // Longer than a refresh can hold the lock (its exchange deadline plus the credential store's
    // read and write), so a copy gives up waiting only on a holder that is stuck, never on one
    // that is merely slow.
    static constexpr qint64 kWaitLimitMs = 90'000;
    static constexpr qint64 kPollMs = 20;

    // The lock file: "orv-token-refresh.lock" in the runtime folder, or in the folder named by
    // ORV_LOCK_DIR when set (tests give each test process its own).
    [[nodiscard]] static QString defaultFilePath();

    // Waits on `clock` (without blocking the event loop) until the lock at `filePath` is ours.
    // Resolves to nothing when the lock cannot be had within `waitLimitMs` or the folder is
    // unusable: the caller then goes on without it and must read the shared tokens first.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<RefreshLock>>
    acquire(QString filePath, Clock &clock, qint64 waitLimitMs = kWaitLimitMs);

    explicit RefreshLock(std::unique_ptr<QLockFile> file);
    ~RefreshLock();

private:
    std::unique_ptr<QLockFile> m_file;
};

} // namespace orv
