/*
 * Takes a lock file by polling it, suspending on the clock between tries. The RefreshLock handed
 * back owns the QLockFile, so destroying it releases the lock.
 */
#include "core/api/refreshlock.h"

#include "core/async/delay.h"
#include "core/time/clock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

using namespace Qt::StringLiterals;

namespace orv {

RefreshLock::RefreshLock(std::unique_ptr<QLockFile> file)
    : m_file(std::move(file))
{
}

RefreshLock::~RefreshLock() = default;

QString RefreshLock::defaultFilePath()
{
    QString folder = qEnvironmentVariable("ORV_LOCK_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(u"orv-token-refresh.lock"_s);
}

QCoro::Task<std::unique_ptr<RefreshLock>> RefreshLock::acquire(QString filePath, Clock &clock,
                                                               qint64 waitLimitMs)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    auto file = std::make_unique<QLockFile>(filePath);
    // With 0 a lock never goes stale by age, so a slow holder keeps it.
    file->setStaleLockTime(0);

    const qint64 deadline = clock.now() + waitLimitMs;
    std::unique_ptr<ClockTimer> poll;
    while (!file->tryLock(0)) {
        // Waiting helps only against another holder; any other error ends at once. The deadline is
        // tested after a failed try, so even a limit of 0 gets one.
        if (file->error() != QLockFile::LockFailedError || clock.now() >= deadline)
            co_return std::unique_ptr<RefreshLock>();
        co_await Delay(clock, kPollMs, poll);
    }
    co_return std::make_unique<RefreshLock>(std::move(file));
}

} // namespace orv
