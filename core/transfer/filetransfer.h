#pragma once

#include "core/api/abortsignal.h"
#include "core/api/apierror.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orv {

class ApiClient;
class PreferenceStore;
class SaveBridge;

// A file stored on the server.
struct FileRef {
    QString id;
    QString name;
    qint64 size = 0;
    QString sha256; // may be empty

    [[nodiscard]] static FileRef fromJson(const QJsonObject &json);
};

// A file on this machine, as chosen for upload.
struct LocalFile {
    QString path;
    QString name;
    qint64 size = 0;
    // Last modification, milliseconds since the epoch; 0 when unknown (no such file). With the
    // name and the size it tells whether the same file was chosen twice.
    qint64 modifiedMs = 0;

    // The file's name, size and time as they are now.
    [[nodiscard]] static LocalFile fromPath(const QString &path);
};

inline constexpr qint64 kMaxUploadBytes = 134'217'728; // 128 MiB
inline constexpr qint64 kMaxAnyTypeBytes = 16'777'216; // 16 MiB

// Nothing when the file may be uploaded, otherwise "file_too_large", "file_unreadable" (not a
// file, gone, or not readable: it could never be sent) or "archive_required". Above 16 MiB only
// ZIP, RAR and 7z archives pass, recognised by extension and first bytes.
[[nodiscard]] std::optional<QString> checkUploadFile(const LocalFile &file);

// The refusal of a file by the upload rule as the error screens show: the code of
// `checkUploadFile` with the client's Italian message for it.
[[nodiscard]] ApiError uploadRefusal(const QString &code);

// A name safe to offer in the save dialog: the last segment of `name` after any "/" or "\",
// with control and invisible format characters replaced by "_", a Windows device name ("CON",
// "nul.txt", "COM1") prefixed with "_", and "download" when nothing usable is left.
[[nodiscard]] QString suggestedFileName(const QString &name);

using ProgressListener = std::function<void(double fraction)>;

// Uploads and downloads with the session's token and the client's error rules. Uploads stream
// the file from disk; downloads are hashed (SHA-256) as the bytes arrive and handed to the save
// bridge only once the digest matches. A download holds at most the size announced for it (the
// file record's size, the answer's Content-Length) and never more than kMaxUploadBytes: an
// answer that goes past that is cut at once and fails as a network error. Progress listeners get fractions from 0 to 1 on the UI
// thread. UI thread only.
class FileTransfer final : public QObject {
    Q_OBJECT
public:
    FileTransfer(ApiClient &api, SaveBridge &bridge, const PreferenceStore &prefs,
                 QObject *parent = nullptr);

    // `kind` is "original" or "chat". Resolves to the stored file's record, which always has an
    // `id` (a non-empty text, or a number); a success answer without one fails with DecodeError,
    // since nothing could name the file afterwards.
    [[nodiscard]] QCoro::Task<QJsonObject> uploadFile(LocalFile file, QString kind,
                                                      ProgressListener progress = {},
                                                      QPointer<AbortSignal> signal = {});
    // True when the file was saved, false when the user cancelled the save dialog.
    [[nodiscard]] QCoro::Task<bool> downloadPath(QString path, QString name,
                                                 QString expectedSha256 = {},
                                                 ProgressListener progress = {},
                                                 QPointer<AbortSignal> signal = {});
    [[nodiscard]] QCoro::Task<bool> downloadFile(FileRef file, ProgressListener progress = {},
                                                 QPointer<AbortSignal> signal = {});
    [[nodiscard]] QCoro::Task<bool> saveFile(QByteArray bytes, QString name);

private:
    [[nodiscard]] QCoro::Task<QString> requireToken();
    // `knownSize` is the size the file's record gives, 0 when unknown.
    [[nodiscard]] QCoro::Task<bool> download(QString path, QString name, QString expectedSha256,
                                             qint64 knownSize, ProgressListener progress,
                                             QPointer<AbortSignal> signal);

    ApiClient &m_api;
    SaveBridge &m_bridge;
    const PreferenceStore &m_prefs;
};

} // namespace orv
