#pragma once

#include "core/transfer/savebridge.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace orv {

// The rules of the `save_download` command, apart from the dialog and the disk.
namespace savedownload {

// A header value is taken only when every byte is visible ASCII (32–126) or a tab. It is then
// percent-decoded (a "%" not followed by two hex digits stays) and read as UTF-8 with invalid
// sequences replaced.
[[nodiscard]] std::optional<QString> decodeHeader(const QByteArray &value);
// The name the dialog suggests: the decoded header made safe by suggestedFileName (its last
// segment, control characters replaced, device names defused), or "download".
[[nodiscard]] QString suggestedName(const std::optional<QByteArray> &header);
// The dialog's title: the decoded header, or "Orvanta Global" when absent, refused or empty.
[[nodiscard]] QString dialogTitle(const std::optional<QByteArray> &header);
// Where the bytes are written before the final move: the extension E (after the name's last dot;
// a leading dot does not count) becomes E + ".partial"; a name without one gets "..partial".
[[nodiscard]] QString partialPath(const QString &chosenPath);
// Writes `bytes` to the partial path, then moves it onto `chosenPath`, replacing what is there.
// Returns the operating system's error text on failure. A failed write leaves the partial file;
// a failed move deletes it and leaves the target untouched. Runs on any thread.
[[nodiscard]] std::optional<QString> writeReplacing(const QString &chosenPath,
                                                    const QByteArray &bytes);

} // namespace savedownload

// `save_download` on this machine: the system's save dialog on the UI thread, the write and the
// replacing move on a worker thread. The dialog is a replaceable function so tests need nobody
// to click it: given the title and the suggested name, it returns the chosen path or nothing.
class SaveDownloadCommand final : public SaveBridge {
public:
    using Dialog =
        std::function<std::optional<QString>(const QString &title, const QString &suggestedName)>;

    SaveDownloadCommand();
    explicit SaveDownloadCommand(Dialog dialog);

    [[nodiscard]] QCoro::Task<std::optional<QString>>
    saveDownload(QByteArray payload, QByteArray fileNameHeader,
                 QByteArray dialogTitleHeader) override;

private:
    Dialog m_dialog;
};

} // namespace orv
