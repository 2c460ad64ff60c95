#pragma once

#include "core/storage/keyvaluestore.h"

#include <QtCore/QString>

#include <memory>

namespace orv {

// The persistent store: one SQLite file per user, shared by every running copy of the program.
//
// The file runs in WAL mode with synchronous=NORMAL: a committed write survives the process being
// killed at any moment (the write-ahead log is in the operating system's hands once the commit
// returns), and a write costs no fsync. Only a power cut can lose the last writes, never corrupt
// the file.
//
// A file that is not a database (garbage bytes, a truncated header) is moved aside under a
// ".corrupt" name and a fresh store is created, so the user's next settings are kept again. When
// the file cannot be opened at all, the store reads as empty and ignores writes.
class SqliteStore final : public KeyValueStore {
public:
    explicit SqliteStore(const QString &filePath);
    ~SqliteStore() override;

    SqliteStore(const SqliteStore &) = delete;
    SqliteStore &operator=(const SqliteStore &) = delete;

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString filePath() const { return m_filePath; }

    [[nodiscard]] std::optional<QString> readText(const QString &fullKey) const override;
    void writeText(const QString &fullKey, const QString &text) override;
    void removeText(const QString &fullKey) override;

private:
    struct Connection;

    bool open();

    QString m_filePath;
    std::unique_ptr<Connection> m_connection;
};

} // namespace orv
