#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

namespace orvtest {

// The ways the store's file stops taking writes while the program runs.
enum class StoreFault {
    // The connection refuses every change, as with a read-only file or folder.
    ReadOnly,
    // The database may not grow by a single page and its free space is used up, as on a full
    // disk.
    Full,
};

// The connection of the one SqliteStore open in this process (the store names its connections
// "orv-store-…"); an invalid one when there is none or more than one.
inline QSqlDatabase storeConnection()
{
    const QStringList names = QSqlDatabase::connectionNames().filter(QStringLiteral("orv-store-"));
    if (names.size() != 1)
        return {};
    return QSqlDatabase::database(names.first(), false);
}

// Makes the store's own connection refuse writes the way `fault` does; false when it could not.
inline bool refuseWrites(QSqlDatabase db, StoreFault fault)
{
    QSqlQuery query(db);
    if (fault == StoreFault::ReadOnly)
        return query.exec(QStringLiteral("PRAGMA query_only = ON"));
    if (!query.exec(QStringLiteral("PRAGMA page_count")) || !query.next())
        return false;
    const int pages = query.value(0).toInt();
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)))
        return false;
    query.finish();
    // Fill what is left in the pages with rows of shrinking size until none fits.
    if (!query.prepare(QStringLiteral("INSERT INTO kv (key, value) VALUES (?, ?)")))
        return false;
    int filler = 0;
    for (int size = 4096; size >= 1; size /= 2) {
        for (;;) {
            query.bindValue(0, QStringLiteral("filler-") + QString::number(filler++));
            query.bindValue(1, QString(size, u'f'));
            if (!query.exec())
                break;
        }
    }
    return true;
}

// Undoes refuseWrites: the file takes writes again.
inline bool allowWrites(QSqlDatabase db, StoreFault fault)
{
    QSqlQuery query(db);
    return query.exec(fault == StoreFault::Full
                          ? QStringLiteral("PRAGMA max_page_count = 1073741823")
                          : QStringLiteral("PRAGMA query_only = OFF"));
}

} // namespace orvtest
