#include "store/history/historyschema.h"

#include "store/history/historysql.h"

#include <QByteArray>
#include <array>
#include <sqlite3.h>

namespace {

// The first layout, as files of version 0 hold it. Kept to recognise such files and as
// the start of every migration.
constexpr const char *FirstLayout = R"sql(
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

// Migration N takes a file from version N to N + 1. A new file gets the first layout
// and every migration, so new and migrated files cannot differ. Add a step at the end
// for a new column or table; never change a step that has shipped.
constexpr std::array<const char *, 2> Migrations = {
    // 0 -> 1: results keyed by their write (appended, not spread over every server's
    // pages), buckets keyed by their start, with the times of their first and last
    // result (old buckets: their edges), runs skipped after a failure counted. Each
    // old result becomes a write of its own; a skipped result after a failed one is
    // marked as the writer now marks it.
    R"sql(
CREATE TABLE run (
    id    INTEGER PRIMARY KEY,
    t_min INTEGER NOT NULL,
    t_max INTEGER NOT NULL
);
INSERT INTO run (id, t_min, t_max) SELECT DISTINCT t, t, t FROM raw ORDER BY t;
CREATE TABLE raw_1 (
    run           INTEGER NOT NULL,
    server        INTEGER NOT NULL,
    seq           INTEGER NOT NULL,
    t             INTEGER NOT NULL,
    socket        INTEGER NOT NULL,
    socket_ms     INTEGER,
    ping_ms       INTEGER,
    ping_status   INTEGER,
    after_failure INTEGER NOT NULL,
    PRIMARY KEY (run, server, seq)
) WITHOUT ROWID;
INSERT INTO raw_1 SELECT t, server, 0, t, socket, socket_ms, ping_ms, ping_status,
    socket = 4 AND coalesce(lag(socket) OVER (PARTITION BY server ORDER BY t), 0) IN (1, 2, 3)
    FROM raw ORDER BY t, server;
DROP TABLE raw;
ALTER TABLE raw_1 RENAME TO raw;
CREATE TABLE bucket_1 (
    span           INTEGER NOT NULL,
    t              INTEGER NOT NULL,
    server         INTEGER NOT NULL,
    ok             INTEGER NOT NULL,
    wrong          INTEGER NOT NULL,
    error          INTEGER NOT NULL,
    timeout        INTEGER NOT NULL,
    skipped        INTEGER NOT NULL,
    skipped_failed INTEGER NOT NULL,
    pinged         INTEGER NOT NULL,
    lost           INTEGER NOT NULL,
    lost_status    INTEGER,
    s_min INTEGER, s_med INTEGER, s_max INTEGER,
    p_min INTEGER, p_med INTEGER, p_max INTEGER,
    t_first        INTEGER NOT NULL,
    t_last         INTEGER NOT NULL,
    PRIMARY KEY (span, t, server)
) WITHOUT ROWID;
INSERT INTO bucket_1 SELECT span, t, server, ok, wrong, error, timeout, skipped, 0, pinged,
    lost, lost_status, s_min, s_med, s_max, p_min, p_med, p_max, t, t + span - 1 FROM bucket
    ORDER BY span, t, server;
DROP TABLE bucket;
ALTER TABLE bucket_1 RENAME TO bucket;
)sql",
    // 1 -> 2: the echoes of runs that sent several, and of the buckets holding such runs
    // (a blob: see echospread.h); NULL for a run of one echo, so old records read as they
    // did and a run of one echo adds a byte.
    R"sql(
ALTER TABLE raw ADD COLUMN echoes BLOB;
ALTER TABLE bucket ADD COLUMN echoes BLOB;
)sql",
};

int userVersion(sqlite3 *db)
{
    HistoryStatement read(db, "PRAGMA user_version");
    return read.next() ? int(read.integer(0)) : -1;
}

bool setUserVersion(sqlite3 *db, int version)
{
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    return HistoryExec(db, sql.constData());
}

// Every table with its columns (name, type, not null, key), in one text to compare.
QByteArray tablesAndColumns(sqlite3 *db)
{
    HistoryStatement read(db, "SELECT m.name, p.name, p.type, p.\"notnull\", p.pk "
                              "FROM sqlite_master m, pragma_table_info(m.name) p "
                              "WHERE m.type = 'table' ORDER BY m.name, p.cid");
    QByteArray text;
    while (read.next())
        text +=
            (read.text(0) + u' ' + read.text(1) + u' ' + read.text(2) + u' '
             + QString::number(read.integer(3)) + u' ' + QString::number(read.integer(4)) + u'\n')
                .toUtf8();
    return read.done() ? text : QByteArray("?");
}

// Brings a file from `from` to the current version; false at the first error.
bool migrate(sqlite3 *db, int from)
{
    for (size_t step = size_t(from); step < Migrations.size(); ++step)
        if (!HistoryExec(db, Migrations[step]))
            return false;
    return setUserVersion(db, HistorySchemaVersion());
}

// The tables and columns a file of `version` holds, built in memory the way a file
// gets them.
QByteArray layoutOf(int version)
{
    sqlite3 *db = nullptr;
    QByteArray text;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr)
        == SQLITE_OK) {
        bool done = HistoryExec(db, FirstLayout);
        for (int step = 0; done && step < version; ++step)
            done = HistoryExec(db, Migrations[size_t(step)]);
        text = done ? tablesAndColumns(db) : QByteArray();
    }
    sqlite3_close_v2(db);
    return text;
}

} // namespace

int HistorySchemaVersion()
{
    return int(Migrations.size());
}

HistorySchemaState ReadHistorySchemaState(sqlite3 *db)
{
    const QByteArray found = tablesAndColumns(db);
    if (found.isEmpty())
        return HistorySchemaState::Empty;
    const int version = userVersion(db);
    if (version < 0 || version > HistorySchemaVersion() || found != layoutOf(version))
        return HistorySchemaState::Foreign;
    return version == HistorySchemaVersion() ? HistorySchemaState::Current
                                             : HistorySchemaState::Older;
}

bool CreateOrMigrateHistorySchema(sqlite3 *db)
{
    const HistorySchemaState state = ReadHistorySchemaState(db);
    if (state == HistorySchemaState::Current)
        return true;
    if (state == HistorySchemaState::Foreign || !HistoryExec(db, "BEGIN IMMEDIATE"))
        return false;
    const bool done = (state == HistorySchemaState::Older || HistoryExec(db, FirstLayout))
                      && migrate(db, state == HistorySchemaState::Older ? userVersion(db) : 0)
                      && HistoryExec(db, "COMMIT");
    if (!done)
        HistoryExec(db, "ROLLBACK");
    return done;
}

bool HasHistoryTables(sqlite3 *db)
{
    return ReadHistorySchemaState(db) == HistorySchemaState::Current;
}
