#pragma once

#include "store/history/historyrecord.h"
#include "store/history/historywriter.h"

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
