#pragma once
// Placeholder until the files work lands; replaced by the full version.
#include "core/transfer/filetransfer.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace orv {

struct FileEntry {
    QString key;
    LocalFile file;
    double progress = 0;
    std::optional<FileRef> uploaded;
    QString error;
};

struct RejectedFile {
    QString name;
    QString code;
};

struct AddedFiles {
    QList<FileEntry> added;
    QList<RejectedFile> rejected;
};

[[nodiscard]] AddedFiles addFiles(const QList<LocalFile> &chosen, const QList<FileEntry> &current);

} // namespace orv
