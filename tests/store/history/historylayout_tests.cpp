// The layout of the history file: what a run writes lands at the end of the file, the log
// stays bounded, files of the first layout are brought up to date, and a file that only
// borrows our table names is set aside.

#include "historyfiles.h"
#include "store/history/historyreader.h"
#include "store/history/historyschema.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 H = 1767261600; // 2026-01-01 10:00 UTC

bool Exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
                      && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The pages the log holds (frames of page size plus a 24-byte header, after its own).
qint64 WalPages(const QString &path)
{
    const qint64 size = QFileInfo(path + QStringLiteral("-wal")).size();
    return size <= 32 ? 0 : (size - 32) / (4096 + 24);
}

class HistoryLayoutTest : public ::testing::Test
{
protected:
    // Every server of the tests is listed, so none loses its history.
    void SetUp() override
    {
        ASSERT_TRUE(Exec(listPath,
                         "CREATE TABLE ServerList (ID INTEGER PRIMARY KEY); "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                         "FROM n WHERE i < 5000) INSERT INTO ServerList SELECT i FROM n"));
    }

    // A run of `servers` answering servers at time t.
    static HistoryBatch run(int servers, qint64 t)
    {
        HistoryBatch batch;
        for (int s = 1; s <= servers; ++s)
            batch.push_back(Result(s, t, SocketOutcome::Ok, 5 + s % 7, 1 + s % 3));
        return batch;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.db"));
    const QString listPath = dir.filePath(QStringLiteral("ServerList.mdb"));
};

TEST_F(HistoryLayoutTest, ARunWritesAboutWhatItAdds)
{
    // 400 servers with 150 runs each: every server's results span several pages. A run
    // keyed by server and then time rewrote one page per server (400); appended, it
    // writes the few pages its 400 results fill.
    constexpr int Servers = 400;
    HistoryWriter writer(path, listPath, HistoryRetention{});
    ASSERT_TRUE(writer.open());
    for (int k = 0; k < 150; ++k)
        writer.write(run(Servers, H + 10 * k), H + 10 * k + 1);
    // The log emptied into the file: what it holds next is what the next run wrote.
    ASSERT_TRUE(Exec(path, "PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_EQ(WalPages(path), 0);
    writer.write(run(Servers, H + 1500), H + 1501);
    const qint64 written = WalPages(path);
    // 400 results of about 20 bytes: 2 pages of data, the run, the tree above them.
    EXPECT_LE(written, 12) << "pages written by one run of " << Servers << " servers";
    EXPECT_GT(written, 0);
    std::printf("one run of %d servers wrote %lld pages\n", Servers,
                static_cast<long long>(written));
}

TEST_F(HistoryLayoutTest, TheLogIsFoldedAndTruncatedAfterEachRollUp)
{
    HistoryWriter writer(path, listPath, HistoryRetention{});
    ASSERT_TRUE(writer.open());
    for (int k = 0; k < 20; ++k)
        writer.write(run(3000, H + 60 * k), H + 60 * k + 1);
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    writer.write(run(3000, H + Hour + 5), H + Hour + 6); // rolls the hour
    ASSERT_EQ(CountRows(path, "SELECT count(*) FROM bucket"), 3000);
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

TEST_F(HistoryLayoutTest, FileWithOurTableNamesButOtherColumnsIsSetAside)
{
    // The tables are ours by name; raw has a column of its own.
    ASSERT_TRUE(Exec(path, "CREATE TABLE server (id INTEGER PRIMARY KEY, name TEXT, address "
                           "TEXT, port INTEGER);"
                           "CREATE TABLE raw (server INTEGER, t INTEGER, socket INTEGER, "
                           "socket_ms INTEGER, ping_ms INTEGER, ping_status INTEGER, note TEXT, "
                           "PRIMARY KEY (server, t)) WITHOUT ROWID;"
                           "CREATE TABLE bucket (span INTEGER, server INTEGER, t INTEGER, "
                           "PRIMARY KEY (span, server, t)) WITHOUT ROWID;"
                           "CREATE TABLE change (server INTEGER, t INTEGER, failing INTEGER, "
                           "PRIMARY KEY (server, t)) WITHOUT ROWID;"
                           "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);"
                           "INSERT INTO raw VALUES (1, 5, 0, 1, 1, 0, 'mine');"));
    HistoryWriter writer(path, listPath, HistoryRetention{});
    QSignalSpy setAside(&writer, &HistoryWriter::setAside);
    QSignalSpy failed(&writer, &HistoryWriter::failed);
    ASSERT_TRUE(writer.open());
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_EQ(CountRows(setAside[0][0].toString(), "SELECT count(*) FROM raw WHERE note = 'mine'"),
              1);
    writer.write(run(2, H), H + 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(CountRows(path, "SELECT count(*) FROM raw"), 2); // history goes on
}

TEST_F(HistoryLayoutTest, FileOfTheFirstLayoutIsBroughtUpToDate)
{
    // A file as the first layout wrote it: keyed by server and time, a refused attempt
    // followed by a skipped run, an hourly bucket.
    ASSERT_TRUE(Exec(path,
                     "CREATE TABLE server (id INTEGER PRIMARY KEY, name TEXT, address TEXT, "
                     "port INTEGER);"
                     "CREATE TABLE raw (server INTEGER NOT NULL, t INTEGER NOT NULL, socket "
                     "INTEGER NOT NULL, socket_ms INTEGER, ping_ms INTEGER, ping_status INTEGER, "
                     "PRIMARY KEY (server, t)) WITHOUT ROWID;"
                     "CREATE TABLE bucket (span INTEGER NOT NULL, server INTEGER NOT NULL, t "
                     "INTEGER NOT NULL, ok INTEGER NOT NULL, wrong INTEGER NOT NULL, error "
                     "INTEGER NOT NULL, timeout INTEGER NOT NULL, skipped INTEGER NOT NULL, "
                     "pinged INTEGER NOT NULL, lost INTEGER NOT NULL, lost_status INTEGER, s_min "
                     "INTEGER, s_med INTEGER, s_max INTEGER, p_min INTEGER, p_med INTEGER, p_max "
                     "INTEGER, PRIMARY KEY (span, server, t)) WITHOUT ROWID;"
                     "CREATE TABLE change (server INTEGER NOT NULL, t INTEGER NOT NULL, failing "
                     "INTEGER NOT NULL, PRIMARY KEY (server, t)) WITHOUT ROWID;"
                     "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);"
                     "PRAGMA journal_mode = WAL;"
                     "INSERT INTO server VALUES (1, 'one', '127.0.0.1', 7001);"
                     "INSERT INTO raw VALUES (1, 1767261700, 0, 5, 1, 0), "
                     "(1, 1767261710, 2, NULL, 1, 0), (1, 1767261720, 4, NULL, NULL, NULL), "
                     "(1, 1767261730, 0, 6, 1, 0);"
                     "INSERT INTO bucket VALUES (3600, 1, 1767258000, 100, 0, 0, 0, 0, 100, 0, "
                     "NULL, 1, 5, 9, 1, 1, 2);"
                     "INSERT INTO meta VALUES ('hour', 1767261600), ('day', 1767225600);"));
    HistoryReader early;
    EXPECT_FALSE(early.open(path)); // only the writer brings it up to date
    EXPECT_TRUE(early.error().contains(QStringLiteral("旧版"))) << early.error().toStdString();
    {
        HistoryWriter writer(path, listPath, HistoryRetention{});
        QSignalSpy setAside(&writer, &HistoryWriter::setAside);
        ASSERT_TRUE(writer.open());
        EXPECT_EQ(setAside.count(), 0);
        writer.write({Result(1, 1767261740, SocketOutcome::Ok, 7, 1)}, 1767261741);
    }
    EXPECT_EQ(CountRows(path, "PRAGMA user_version"), HistorySchemaVersion());
    HistoryReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    const HistoryCover recent = reader.series(1, 1767261600, 1767261800);
    ASSERT_EQ(recent.records.size(), 5u);
    EXPECT_EQ(recent.records[2].skippedFailed, 1); // skipped after the refused attempt
    EXPECT_NEAR(*recent.summary().availability(), 60.0, 1e-9);
    const HistoryCover before = reader.coarse(1, 1767258000, 1767261600);
    ASSERT_EQ(before.records.size(), 1u);
    EXPECT_EQ(before.records[0].ok, 100);
    EXPECT_EQ(reader.server(1)->port, 7001);
}

} // namespace
