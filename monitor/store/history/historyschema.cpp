/*
 * Creates the history tables and recognises a file that holds them. Recognition only counts table
 * names in sqlite_master and does not look at columns. The writer checks the file before creating
 * anything, so that tables are not added to another program's database.
 */
#include "store/history/historyschema.h"

#include "store/history/historysql.h"

namespace {

// WITHOUT ROWID stores the rows in primary key order, so a time range of one server is read in one
// stretch. The key of raw also allows a server just one result per second.
constexpr const char *Schema = R"sql(
CREATE TABLE IF NOT EXISTS server (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    address TEXT,
    port    INTEGER
);
CREATE TABLE IF NOT EXISTS raw (
    server      INTEGER NOT NULL,
    t           INTEGER NOT NULL,
    socket      INTEGER NOT NULL,
    socket_ms   INTEGER,
    ping_ms     INTEGER,
    ping_status INTEGER,
    PRIMARY KEY (server, t)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS bucket (
    span        INTEGER NOT NULL,
    server      INTEGER NOT NULL,
    t           INTEGER NOT NULL,
    ok          INTEGER NOT NULL,
    wrong       INTEGER NOT NULL,
    error       INTEGER NOT NULL,
    timeout     INTEGER NOT NULL,
    skipped     INTEGER NOT NULL,
    pinged      INTEGER NOT NULL,
    lost        INTEGER NOT NULL,
    lost_status INTEGER,
    s_min INTEGER, s_med INTEGER, s_max INTEGER,
    p_min INTEGER, p_med INTEGER, p_max INTEGER,
    PRIMARY KEY (span, server, t)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS change (
    server  INTEGER NOT NULL,
    t       INTEGER NOT NULL,
    failing INTEGER NOT NULL,
    PRIMARY KEY (server, t)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta (
    key   TEXT PRIMARY KEY,
    value INTEGER
);
)sql";

// Returns -1 when the query fails, which matches neither 0 nor 5, so both checks below answer
// false.
int countTables(sqlite3 *db, const char *where)
{
    const QByteArray sql =
        QByteArray("SELECT count(*) FROM sqlite_master WHERE type = 'table'") + where;
    HistoryStatement count(db, sql.constData());
    return count.next() ? int(count.integer(0)) : -1;
}

// A new table must be added here as well as to Schema, and the 5 in both checks raised with it.
constexpr const char *OurTables = " AND name IN ('server', 'raw', 'bucket', 'change', 'meta')";

} // namespace

bool CreateHistorySchema(sqlite3 *db)
{
    return HistoryExec(db, Schema);
}

bool IsHistorySchema(sqlite3 *db)
{
    // Another program's file that happens to hold a table of one of our names is not ours.
    const int all = countTables(db, " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    // Both counts are needed: our five tables plus a foreign one give 6, and five foreign tables
    // fail the check by name.
    return all == 0 || (all == 5 && HasHistoryTables(db));
}

bool HasHistoryTables(sqlite3 *db)
{
    return countTables(db, OurTables) == 5;
}
