#include "requests/wizard/fileentries.h"

#include "core/storage/randomid.h"

namespace orv {

AddedFiles addFiles(const QList<LocalFile> &chosen, const QList<FileEntry> &current)
{
    AddedFiles result;
    for (const LocalFile &file : chosen) {
        const auto same = [&file](const FileEntry &e) {
            return e.file.name == file.name && e.file.size == file.size;
        };
        if (std::any_of(current.cbegin(), current.cend(), same)
            || std::any_of(result.added.cbegin(), result.added.cend(), same))
            continue;
        if (std::optional<QString> code = checkUploadFile(file))
            result.rejected.append({file.name, *code});
        else
            result.added.append({randomId(), file, 0, std::nullopt, {}});
    }
    return result;
}

} // namespace orv
