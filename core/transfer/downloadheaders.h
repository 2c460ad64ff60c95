#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// What a download reads from its answer's headers, apart from the transfer itself.
namespace orv {

// The size the answer announces in its Content-Length header; 0 when the header is absent, not
// a number or not positive, which means "unknown".
[[nodiscard]] qint64 announcedLength(const QByteArray &contentLength);

// The digest the downloaded bytes must have, in lower case: `given` (from the file's record)
// unless it is empty, else the answer's X-Checksum-Sha256 header. Empty when neither gives one:
// the download is then saved unchecked.
[[nodiscard]] QString expectedDigest(const QString &given, const QByteArray &checksumHeader);

} // namespace orv
