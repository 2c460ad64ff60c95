/*
 * Turns raw header values into a usable size and digest, without reporting errors.
 */
#include "core/transfer/downloadheaders.h"

namespace orv {

qint64 announcedLength(const QByteArray &contentLength)
{
    bool numeric = false;
    const qint64 length = contentLength.toLongLong(&numeric);
    return numeric && length > 0 ? length : 0;
}

QString expectedDigest(const QString &given, const QByteArray &checksumHeader)
{
    const QString expected = given.isEmpty() ? QString::fromLatin1(checksumHeader) : given;
    // The caller compares digests as text, so case and outer blanks must go.
    return expected.trimmed().toLower();
}

} // namespace orv
