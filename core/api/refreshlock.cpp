#include "core/api/refreshlock.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace orv {

RefreshLock::RefreshLock(std::unique_ptr<QLockFile> file)
    : m_file(std::move(file))
{
}

RefreshLock::~RefreshLock() = default;

QCoro::Task<std::unique_ptr<RefreshLock>> RefreshLock::acquire()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    auto file = std::make_unique<QLockFile>(QDir(folder).filePath(u"orv-token-refresh.lock"_s));
    file->setStaleLockTime(0);

    const QDeadlineTimer deadline(kWaitLimitMs);
    while (!file->tryLock(0)) {
        if (file->error() != QLockFile::LockFailedError || deadline.hasExpired())
            co_return std::unique_ptr<RefreshLock>();
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return std::make_unique<RefreshLock>(std::move(file));
}

} // namespace orv
