#pragma once

#include "router.h"

namespace orvdev {

class ServerState;

// Uploads and downloads (both signed in):
//   POST /api/files?kind=original|chat&name=...  raw bytes as the body -> 201 file reference
//   GET  /api/files/{id}  the bytes, with Content-Length and X-Checksum-Sha256
// A file can be downloaded by the account that uploaded it, by administrators, and by the owner
// of the job it belongs to (the service's deliveries and the technician's attachments); a
// delivery not yet paid answers 402 `payment_required`. To anyone else a file does not exist.
class FilesApi final {
public:
    static constexpr qint64 kMaxFileSize = 134217728;     // 128 MiB
    static constexpr qint64 kMaxPlainFileSize = 16777216; // above this, only archives
    static constexpr qsizetype kMaxNameLength = 255;

    explicit FilesApi(ServerState &state);
    void addRoutes(Router &router);

    // Whether the bytes start with the signature of the archive type the name's extension
    // claims (zip, rar or 7z).
    [[nodiscard]] static bool isSignedArchive(const QString &name, const QByteArray &bytes);

private:
    Reply upload(const Call &call);
    Reply download(const Call &call);

    ServerState &m_state;
};

} // namespace orvdev
