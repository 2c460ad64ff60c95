#include "core/storage/sqlitestore.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// SQLite's result code for "file is not a database".
constexpr auto kNotADatabase = "26"_L1;

QString errorCode(const QSqlQuery &query)
{
    return query.lastError().nativeErrorCode();
}

} // namespace

struct SqliteStore::Connection {
    QString name;
    QSqlDatabase db;
    QSqlQuery select;
    QSqlQuery upsert;
    QSqlQuery erase;

    ~Connection()
    {
        select = QSqlQuery();
        upsert = QSqlQuery();
        erase = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

SqliteStore::SqliteStore(const QString &filePath)
    : m_filePath(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (open())
        return;
    // Not a database: keep the damaged file for inspection and start afresh.
    m_connection.reset();
    const QString aside =
        filePath + u".corrupt-"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    QFile::rename(filePath, aside);
    QFile::remove(filePath + u"-wal"_s);
    QFile::remove(filePath + u"-shm"_s);
    if (!open())
        m_connection.reset();
}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::isOpen() const
{
    return m_connection != nullptr;
}

// Returns false only when the file exists but is not a database; other failures leave the
// store closed (reads see only what this run wrote) without touching the file.
bool SqliteStore::open()
{
    auto connection = std::make_unique<Connection>();
    connection->name = u"orv-store-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connection->db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection->name);
    connection->db.setDatabaseName(m_filePath);
    connection->db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=2000"_s);
    if (!connection->db.open())
        return true;

    QSqlQuery setup(connection->db);
    // journal_mode is the first statement that reads the header, so a damaged file shows here.
    if (!setup.exec(u"PRAGMA journal_mode=WAL"_s))
        return errorCode(setup) != kNotADatabase;
    if (!setup.exec(u"PRAGMA synchronous=NORMAL"_s)
        || !setup.exec(u"CREATE TABLE IF NOT EXISTS kv ("
                       "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID"_s)) {
        return errorCode(setup) != kNotADatabase;
    }

    connection->select = QSqlQuery(connection->db);
    connection->upsert = QSqlQuery(connection->db);
    connection->erase = QSqlQuery(connection->db);
    const bool prepared =
        connection->select.prepare(u"SELECT value FROM kv WHERE key = ?"_s)
        && connection->upsert.prepare(u"INSERT INTO kv (key, value) VALUES (?, ?) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s)
        && connection->erase.prepare(u"DELETE FROM kv WHERE key = ?"_s);
    if (!prepared)
        return true;

    m_connection = std::move(connection);
    return true;
}

std::optional<QString> SqliteStore::readText(const QString &fullKey) const
{
    if (const auto kept = m_unsaved.constFind(fullKey); kept != m_unsaved.constEnd())
        return *kept;
    if (!m_connection)
        return std::nullopt;
    QSqlQuery &query = m_connection->select;
    query.bindValue(0, fullKey);
    if (!query.exec() || !query.next()) {
        query.finish();
        return std::nullopt;
    }
    QString value = query.value(0).toString();
    query.finish();
    return value;
}

void SqliteStore::writeText(const QString &fullKey, const QString &text)
{
    writeThrough(fullKey, text);
}

void SqliteStore::removeText(const QString &fullKey)
{
    writeThrough(fullKey, std::nullopt);
}

bool SqliteStore::store(const QString &fullKey, const std::optional<QString> &text)
{
    if (!m_connection)
        return false;
    QSqlQuery &query = text ? m_connection->upsert : m_connection->erase;
    query.bindValue(0, fullKey);
    if (text)
        query.bindValue(1, *text);
    const bool stored = query.exec();
    query.finish();
    return stored;
}

void SqliteStore::writeThrough(const QString &fullKey, const std::optional<QString> &text)
{
    // Earlier writes the file refused go first, so the file never ends up older than memory
    // once it takes writes again.
    m_unsaved.remove(fullKey);
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        if (store(it.key(), it.value()))
            it = m_unsaved.erase(it);
        else
            ++it;
    }
    const bool stored = store(fullKey, text);
    if (!stored)
        m_unsaved.insert(fullKey, text);
    reportWrite(fullKey, stored);
}

} // namespace orv
