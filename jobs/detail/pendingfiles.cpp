#include "jobs/detail/pendingfiles.h"

#include "jobs/detail/jobdetailbackend.h"

namespace orv {

QCoro::Task<QStringList> uploadEntries(std::shared_ptr<JobDetailBackend> backend,
                                       QList<FileEntry> entries, QString kind,
                                       std::function<void(const QString &, double)> progress)
{
    QStringList ids;
    for (const FileEntry &entry : entries) {
        ProgressListener listener = [progress, key = entry.key](double fraction) {
            if (progress)
                progress(key, fraction);
        };
        QCoro::Task<QString> upload = backend->upload(entry.file, kind, std::move(listener));
        QString id = co_await std::move(upload);
        ids.append(std::move(id));
    }
    co_return QStringList(ids);
}

bool setEntryProgress(QList<FileEntry> &entries, const QString &key, double fraction)
{
    for (FileEntry &entry : entries) {
        if (entry.key == key) {
            entry.progress = fraction;
            return true;
        }
    }
    return false;
}

} // namespace orv
