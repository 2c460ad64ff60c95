/*
 * Keeps each file's metadata and bytes together in one hash entry keyed by id; add computes the
 * size and digest, find and read look entries up, and clear drops them.
 */
#include "filestore.h"

#include "crypto.h"

using namespace Qt::StringLiterals;

namespace orvdev {

QJsonObject FileStore::File::toJson() const
{
    return {
        {u"id"_s, id},     {u"name"_s, name},
        {u"size"_s, size}, {u"sha256"_s, sha256},
        {u"kind"_s, kind}, {u"createdAt"_s, createdAt.toString(Qt::ISODateWithMs)},
    };
}

FileStore::File FileStore::add(qint64 ownerId, const QString &name, const QString &kind,
                               const QByteArray &bytes, const QDateTime &now)
{
    File file;
    // Random ids: one customer cannot find another's files by counting.
    file.id = randomToken(12);
    file.ownerId = ownerId;
    file.name = name;
    file.kind = kind;
    file.size = bytes.size();
    file.sha256 = sha256Hex(bytes);
    file.createdAt = now;
    m_files.insert(file.id, {file, bytes});
    return file;
}

// The pointer leads into the hash, so it must not be used after a later add, which may move
// entries, or after clear.
const FileStore::File *FileStore::find(const QString &id) const
{
    const auto it = m_files.constFind(id);
    return it == m_files.cend() ? nullptr : &it->file;
}

// An empty optional means an unknown id; a stored empty file gives an empty array instead.
std::optional<QByteArray> FileStore::read(const QString &id) const
{
    const auto it = m_files.constFind(id);
    return it == m_files.cend() ? std::nullopt : std::optional<QByteArray>(it->bytes);
}

void FileStore::clear()
{
    m_files.clear();
}

} // namespace orvdev
