#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace orvdev {

// Uploaded files, bytes included, in memory: nothing is left behind on disk however the server is
// ended, and /_dev/reset gives the memory back.
class FileStore final {
public:
    struct File {
        QString id;
        qint64 ownerId = 0;
        QString name;
        QString kind;
        qint64 size = 0;
        QString sha256; // 64 lower-case hexadecimal digits
        QDateTime createdAt;

        // The file reference clients keep: id, name, size, sha256 (plus kind and createdAt).
        [[nodiscard]] QJsonObject toJson() const;
    };

    // Stores a copy of the bytes (implicitly shared, so no second buffer) under a new random id.
    File add(qint64 ownerId, const QString &name, const QString &kind, const QByteArray &bytes,
             const QDateTime &now);
    [[nodiscard]] const File *find(const QString &id) const;
    [[nodiscard]] std::optional<QByteArray> read(const QString &id) const;
    void clear();

private:
    struct Stored {
        File file;
        QByteArray bytes;
    };
    QHash<QString, Stored> m_files;
};

} // namespace orvdev
