/*
 * Sorts newly chosen files into accepted entries and refusals, and turns refusals into messages.
 * The current list is only read, so appending the accepted entries is left to the caller.
 */
#include "requests/wizard/fileentries.h"

#include "core/i18n/i18nprovider.h"
#include "core/storage/randomid.h"
#include "shell/feedback/feedbackprovider.h"

namespace orv {

namespace {

// Content is not compared: two different files that agree in name, size and time count as one.
bool sameFile(const LocalFile &a, const LocalFile &b)
{
    return a.name == b.name && a.size == b.size && a.modifiedMs == b.modifiedMs;
}

} // namespace

AddedFiles addFiles(const QList<LocalFile> &chosen, const QList<FileEntry> &current)
{
    AddedFiles result;
    QList<LocalFile> seen;
    seen.reserve(current.size() + chosen.size());
    for (const FileEntry &entry : current)
        seen.append(entry.file);

    // With A already listed, choosing A, B, B checks only B, and only once.
    for (const LocalFile &file : chosen) {
        const bool repeated = std::any_of(seen.cbegin(), seen.cend(),
                                          [&](const LocalFile &s) { return sameFile(s, file); });
        if (repeated)
            continue;
        // A refused file counts as seen too: the same file twice in one drop is one refusal.
        seen.append(file);
        // A code means refusal; no value means the file passed.
        if (const std::optional<QString> code = checkUploadFile(file)) {
            result.rejected.append({file.name, *code});
            continue;
        }
        FileEntry entry;
        entry.key = randomId();
        entry.file = file;
        result.added.append(std::move(entry));
    }
    return result;
}

QString rejectionText(const I18nProvider &i18n, const QString &code)
{
    // The code is wrapped as an API error so that refusals made here go through the same
    // translation as errors from the server.
    const ApiError refusal = uploadRefusal(code);
    return i18n.error(ErrorInfo::api(refusal.code(), refusal.message()));
}

void reportRejectedFiles(FeedbackProvider &feedback, const I18nProvider &i18n,
                         const QList<RejectedFile> &rejected)
{
    for (const RejectedFile &file : rejected)
        feedback.error(file.name, rejectionText(i18n, file.code));
}

} // namespace orv
