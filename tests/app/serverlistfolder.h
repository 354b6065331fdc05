/*
 * Gives tests a main window over a database in a temporary folder of their own, and a way to read
 * one stored value back. The fixture points the program at that folder for its whole life;
 * makeDatabase, when rows are wanted, has to come before loadedWindow. StoredInUse uses SQLite
 * alone, so its answer does not depend on what a window holds.
 */
#pragma once

#include "app/formmain.h"
#include "platform/apppath.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// A program folder with a database made from the shipped script, then filled with
// three servers of our own: two monitored, one not.
class ServerListCommandsTest : public ::testing::Test
{
protected:
    // `dir` exists before this body runs and is removed after the destructor body, so the program
    // folder is reset before the directory goes.
    ServerListCommandsTest() { SetAppFolderForTesting(dir.path()); }
    ~ServerListCommandsTest() override { SetAppFolderForTesting(QString()); }

    QString dbPath() const { return dir.filePath(QStringLiteral("ServerList.mdb")); }

    void makeDatabase()
    {
        QProcess tool;
        tool.start(QStringLiteral(QORVINMON_MAKEDB),
                   {QStringLiteral(QORVINMON_SERVERLIST_SQL), dbPath()});
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &db), SQLITE_OK);
        // The first statement drops the script's own rows. The new ones include padded texts,
        // quotes within a name, non-ASCII text and a NULL ReplyData.
        const char *sql =
            "delete from ServerList;"
            "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, AddTime, "
            "InUse)"
            " values ('  web ''one''  ', ' 127.0.0.1 ', 80, 'GET /', 'HTTP/1.', '2026/12/1 "
            "9:00:00', 1),"
            "        ('数据库', 'localhost', 5432, 'ASC:0:0:0:8:4:210:22:47', 'S', '2026/12/1 "
            "9:00:01', 1),"
            "        ('spare', '127.0.0.2', 6379, 'PING', NULL, '2026/12/1 9:00:02', 0);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::unique_ptr<FormMain> loadedWindow()
    {
        auto window = std::make_unique<FormMain>();
        // An ender that does nothing goes in before loading, so that the window cannot end the
        // test process through it.
        window->SetProcessEnderForTesting([] {});
        window->Form_Load();
        return window;
    }

    QStringList names(FormMain &window)
    {
        QStringList result;
        for (int i = 1; i <= window.Table().RowCount(); ++i)
            result << window.Table().CellText(i, Column::DisplayName).value_or(QString());
        return result;
    }

    QTemporaryDir dir;
};

// InUse of the server with `id` as stored, read through a connection of its own; -1
// when there is no such server.
inline int StoredInUse(const QString &dbPath, const QString &id)
{
    sqlite3 *db = nullptr;
    int inUse = -1;
    // Opened without the create flag, so a missing file gives -1 and is not made.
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
        // Comes before the close, which SQLite refuses while a statement is open. A null statement
        // is allowed.
        sqlite3_finalize(statement);
    }
    // Needed after a failed open too, as SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return inUse;
}
