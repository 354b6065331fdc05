#pragma once

#include "store/history/historyrecord.h"
#include "store/history/historywriter.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

// A result of a server at a time, for writing history files in tests.
inline HistoryRecord Result(int server, qint64 t, SocketOutcome socket,
                            std::optional<qint64> socketMs, std::optional<qint64> pingMs,
                            std::optional<qint64> pingStatus = 0)
{
    HistoryRecord r;
    r.server = server;
    r.t = t;
    r.socket = socket;
    r.socketMs = socketMs;
    r.pingMs = pingMs;
    r.pingStatus = pingMs ? std::optional<qint64>(0) : pingStatus;
    r.name = QStringLiteral("server %1").arg(server);
    r.address = QStringLiteral("127.0.0.%1").arg(server);
    r.port = 7000 + server;
    return r;
}

// A server list with just these IDs, for the writer's check of deleted servers.
inline bool WriteServerList(const QString &path, std::initializer_list<int> ids)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS ServerList (ID INTEGER PRIMARY KEY); "
                           "DELETE FROM ServerList",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    for (int id : ids)
        ok = ok
             && sqlite3_exec(
                    db,
                    QByteArray("INSERT INTO ServerList VALUES (" + QByteArray::number(id) + ")")
                        .constData(),
                    nullptr, nullptr, nullptr)
                    == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Counts rows of a table of a history file (a test's own reading connection).
inline int CountRows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Overwrites the first page of a table's records with bytes that are no page at all, as
// a disk error would leave it; the file still opens, reading that table fails.
inline bool DamageTablePage(const QString &path, const char *table)
{
    sqlite3 *db = nullptr;
    qint64 page = 0, pageSize = 0;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
                               "FROM sqlite_master WHERE name = ?1",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            page = sqlite3_column_int64(statement, 0);
            pageSize = sqlite3_column_int64(statement, 1);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    QFile file(path);
    if (page < 2 || pageSize <= 0 || !file.open(QIODevice::ReadWrite)
        || !file.seek((page - 1) * pageSize))
        return false;
    return file.write(QByteArray(int(pageSize), 'x')) == pageSize;
}
