#pragma once

#include "core/storage/keyvaluestore.h"

#include <QtCore/QHash>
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
// ".corrupt" name and a fresh store is created, so the user's next settings are kept again.
//
// A write SQLite refuses (the disk or the file is full, the file or its folder is read-only,
// another copy holds the file locked past the busy time-out) or a store that could not be opened
// at all keeps the value in memory for this run and reports the failure (see KeyValueStore).
// Values kept that way are written again before every later write, so they reach the file once
// it takes writes again.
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
    // Runs the upsert (a value) or the delete (nothing); true when SQLite committed it.
    bool store(const QString &fullKey, const std::optional<QString> &text);
    void writeThrough(const QString &fullKey, const std::optional<QString> &text);

    QString m_filePath;
    std::unique_ptr<Connection> m_connection;
    // Writes the file has not taken yet, by full key: the value, or nothing for a removal.
    QHash<QString, std::optional<QString>> m_unsaved;
};

} // namespace orv
