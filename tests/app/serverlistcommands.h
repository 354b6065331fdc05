#pragma once

#include "serverlistfolder.h"

#include <sqlite3.h>

// The server-list folder with three servers of our own once makeDatabase() has run: two
// monitored, one not. The test's window is a local of its own (loadedWindow()).
class ServerListCommandsTest : public ServerListFolderTest
{
protected:
    void makeDatabase()
    {
        makeEmptyDatabase();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(raw->exec(QStringLiteral(
                      "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData,"
                      " AddTime, InUse)"
                      " values ('  web ''one''  ', ' 127.0.0.1 ', 80, 'GET /', 'HTTP/1.',"
                      " '2026/12/1 9:00:00', 1),"
                      " ('数据库', 'localhost', 5432, 'ASC:0:0:0:8:4:210:22:47', 'S',"
                      " '2026/12/1 9:00:01', 1),"
                      " ('spare', '127.0.0.2', 6379, 'PING', NULL, '2026/12/1 9:00:02', 0)")),
                  QString());
        // The program's connection is the only one while the test runs.
        raw.reset();
    }

    static std::unique_ptr<FormMain> loadedWindow() { return LoadMainWindow(); }
};

// InUse of the server with `id` as stored, read through a connection of its own; -1
// when there is no such server.
inline int StoredInUse(const QString &dbPath, const QString &id)
{
    sqlite3 *db = nullptr;
    int inUse = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "select InUse from ServerList where ID = ?", -1, &statement,
                               nullptr)
            == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, id.toInt());
            if (sqlite3_step(statement) == SQLITE_ROW)
                inUse = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return inUse;
}
