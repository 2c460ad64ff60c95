#pragma once

#include "core/transfer/filetransfer.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// The list of original files a request (or a message) gathers before it is sent, and the rule
// for adding to it. No widgets here: the file drop area shows the list.
namespace orv {

class FeedbackProvider;
class I18nProvider;

// One file of the list. Held only while the screen is open, never stored.
struct FileEntry {
    // A random id naming the entry (for removal and for the widgets showing it).
    QString key;
    LocalFile file;
    // From 0 to 1 while it is sent.
    double progress = 0;
    // The server's reference once uploaded.
    std::optional<FileRef> uploaded;
    // The text of the last failure, in the language of the moment it failed; empty when none.
    QString error;
};

// A chosen file that the upload rule refused, with the rule's code ("file_too_large", ...).
struct RejectedFile {
    QString name;
    QString code;

    friend bool operator==(const RejectedFile &, const RejectedFile &) = default;
};

struct AddedFiles {
    // New entries, in the order chosen, to append to the list.
    QList<FileEntry> added;
    QList<RejectedFile> rejected;
};

// Checks the chosen files one after the other (each check may read the start of its file) and
// makes an entry with a new key for each accepted one. A file already in `current`, or chosen
// earlier in the same batch, with the same name, size and last-modified time is skipped without
// notice. A file that cannot be read is refused ("file_unreadable"), never accepted. Blocking
// reads of a few bytes per large file; main thread.
[[nodiscard]] AddedFiles addFiles(const QList<LocalFile> &chosen, const QList<FileEntry> &current);

// What the user reads for a refusal code, in the current language: the error text of the code in
// English, the client's Italian message in Italian.
[[nodiscard]] QString rejectionText(const I18nProvider &i18n, const QString &code);

// One error toast per refused file: the file's name as the title, the refusal's text as the body.
void reportRejectedFiles(FeedbackProvider &feedback, const I18nProvider &i18n,
                         const QList<RejectedFile> &rejected);

} // namespace orv
