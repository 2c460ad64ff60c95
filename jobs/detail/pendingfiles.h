#pragma once

#include "requests/wizard/fileentries.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orv {

class JobDetailBackend;

// Uploads `entries` one after another as files of `kind`, telling `progress` each entry's key
// and fraction, and returns the stored ids in list order. The first failure ends it (thrown).
[[nodiscard]] QCoro::Task<QStringList>
uploadEntries(std::shared_ptr<JobDetailBackend> backend, QList<FileEntry> entries, QString kind,
              std::function<void(const QString &key, double fraction)> progress);

// Sets the progress of the entry with `key`; false when the list has no such entry.
bool setEntryProgress(QList<FileEntry> &entries, const QString &key, double fraction);

} // namespace orv
