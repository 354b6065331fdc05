/*
 * Stores run results in the history file and condenses older ones. A batch goes through write(),
 * which opens the file if needed, commits the records in writeRecords() and then calls maintain()
 * to roll up and prune in a second transaction. Three maps by server mirror the end of the file,
 * so that times stay unique and only changes of state or name are stored; they must change only
 * along with a commit. Damage found in either transaction leads to startAnew(), after which the
 * batch is written into the new file.
 */
#include "store/history/historywriter.h"

#include "store/history/historybucket.h"
#include "store/history/historyrows.h"
#include "store/history/historysql.h"

#include <QDateTime>
#include <algorithm>
#include <sqlite3.h>
#include <utility>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

// Start of the span that holds t, also for negative times, where % alone gives a negative
// remainder. For span 3600, 7250 gives 7200, and -1 has remainder -1, then 3599, so the result is
// -3600.
qint64 floorTo(qint64 t, qint64 span)
{
    return t - ((t % span) + span) % span;
}

const char *const InsertBucket =
    "INSERT OR REPLACE INTO bucket (span, server, t, ok, wrong, error, timeout, skipped, "
    "pinged, lost, lost_status, s_min, s_med, s_max, p_min, p_med, p_max) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";

// The bind numbers must follow the column order in InsertBucket. The run() at the end resets the
// statement, so one prepared insert serves all buckets of a roll-up.
bool storeBucket(HistoryStatement &insert, int server, const HistoryBucket &b)
{
    insert.bind(1, b.span).bind(2, qint64(server)).bind(3, b.t);
    insert.bind(4, qint64(b.ok)).bind(5, qint64(b.wrong)).bind(6, qint64(b.error));
    insert.bind(7, qint64(b.timeout)).bind(8, qint64(b.skipped));
    insert.bind(9, qint64(b.pinged)).bind(10, qint64(b.lost)).bind(11, b.lostStatus);
    insert.bind(12, b.sMin).bind(13, b.sMed).bind(14, b.sMax);
    insert.bind(15, b.pMin).bind(16, b.pMed).bind(17, b.pMax);
    return insert.run();
}

} // namespace

HistoryWriter::HistoryWriter(QString path, QString serverListPath, HistoryRetention retention)
    : m_path(std::move(path))
    , m_serverListPath(std::move(serverListPath))
    , m_retention(retention)
{}

void HistoryWriter::fail(const QString &what)
{
    // Only the first failure of a series is reported. The flag stays set until write() commits a
    // batch; merely opening the file doesn't clear it.
    if (!m_failing)
        emit failed(what);
    m_failing = true;
}

bool HistoryWriter::open()
{
    // An open connection is kept, so write() can call this for each batch at no cost.
    if (m_connection)
        return true;
    m_connection = OpenHistoryForWriting(m_path);
    if (!m_connection.setAside.isEmpty())
        emit setAside(m_connection.setAside);
    if (!m_connection) {
        fail(QStringLiteral("历史记录无法写入(%1)：%2").arg(m_path, m_connection.error));
        return false;
    }
    // The maps may describe a file that has been set aside, so they are emptied and filled from
    // the file just opened. m_knownServer stays empty, which makes the first batch store each of
    // its servers' names again.
    m_lastTime.clear();
    m_failingState.clear();
    m_knownServer.clear();
    HistoryStatement last(m_connection.db(), "SELECT server, failing FROM change c WHERE t = "
                                             "(SELECT max(t) FROM change WHERE server = c.server)");
    while (last.next())
        m_failingState[int(last.integer(0))] = last.integer(1) != 0;
    // A server without raw rows gives a null maximum, which reads as 0, so any later time is
    // accepted for it as it is.
    HistoryStatement latest(
        m_connection.db(),
        "SELECT s.id, (SELECT max(t) FROM raw WHERE server = s.id) FROM server s");
    while (latest.next())
        m_lastTime[int(latest.integer(0))] = latest.integer(1);
    dropDeletedServers();
    return true;
}

void HistoryWriter::write(const HistoryBatch &batch)
{
    write(batch, QDateTime::currentSecsSinceEpoch());
}

void HistoryWriter::write(const HistoryBatch &batch, qint64 now)
{
    if (!open())
        return;
    if (!writeRecords(batch)) {
        // Code and text are read before the rollback, which would replace them with its own
        // result.
        const int code = sqlite3_extended_errcode(m_connection.db());
        const QString reason = HistoryErrorText(m_connection.db());
        HistoryExec(m_connection.db(), "ROLLBACK");
        // A file damaged while in use: set it aside and start anew with this batch.
        if (!IsDamagedFileCode(code) || !startAnew() || !writeRecords(batch)) {
            // A failed startAnew() can leave no connection at all, while a failed second
            // writeRecords() leaves a transaction to undo. The message below still gives the
            // reason of the first failure.
            if (m_connection)
                HistoryExec(m_connection.db(), "ROLLBACK");
            fail(QStringLiteral("历史记录无法写入(%1)：%2").arg(m_path, reason));
            return;
        }
    }
    if (m_failing) {
        m_failing = false;
        emit recovered();
    }
    // The oldest time in the batch tells maintain() whether an hour that was already rolled has to
    // be rolled again. With an empty batch it stays at now.
    qint64 earliest = now;
    for (const HistoryRecord &r : batch)
        earliest = std::min(earliest, r.t);
    // A roll-up that found the file damaged set it aside: this batch starts the new one.
    if (!maintain(now, earliest) && m_connection && !writeRecords(batch)) {
        const QString reason = HistoryErrorText(m_connection.db());
        HistoryExec(m_connection.db(), "ROLLBACK");
        fail(QStringLiteral("历史记录无法写入(%1)：%2").arg(m_path, reason));
    }
}

bool HistoryWriter::startAnew()
{
    // The file is closed before it is renamed, and m_connection has to be empty or open() would
    // return at once without opening the new file.
    m_connection.close();
    const QString newName = SetAsideHistoryFile(m_path);
    if (!newName.isEmpty())
        emit setAside(newName);
    return open();
}

bool HistoryWriter::writeRecords(const HistoryBatch &batch)
{
    sqlite3 *db = m_connection.db();
    // Takes the write lock at the start, so a file locked by someone else fails here and not
    // halfway through the batch. The early returns below leave the transaction open; write() rolls
    // it back.
    if (!HistoryExec(db, "BEGIN IMMEDIATE"))
        return false;
    HistoryStatement insert(db, "INSERT OR REPLACE INTO raw (server, t, socket, socket_ms, "
                                "ping_ms, ping_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    HistoryStatement server(db, "INSERT OR REPLACE INTO server (id, name, address, port) "
                                "VALUES (?1, ?2, ?3, ?4)");
    HistoryStatement change(db, "INSERT OR REPLACE INTO change (server, t, failing) "
                                "VALUES (?1, ?2, ?3)");
    if (!insert.ok() || !server.ok() || !change.ok())
        return false;
    // Written into the maps only after the commit, so a failed batch leaves them as the
    // file is.
    std::unordered_map<int, qint64> lastTime;
    std::unordered_map<int, bool> failingState;
    std::unordered_map<int, HistoryRecord> known;
    // Looks in this batch's values first and then in the committed ones, so a server that appears
    // twice in a batch is compared with its own previous record. Gives null if neither map has it.
    const auto lookup = [](auto &fresh, auto &kept, int key) -> decltype(&fresh[key]) {
        if (const auto f = fresh.find(key); f != fresh.end())
            return &f->second;
        if (const auto k = kept.find(key); k != kept.end())
            return &k->second;
        return nullptr;
    };
    for (const HistoryRecord &r : batch) {
        qint64 t = r.t;
        // Two results of a server in the same second would replace each other in raw, so a time
        // not after the last one moves to the second behind it. With a last time of 1000, results
        // at 1000 and 990 are stored as 1001 and 1002.
        if (const qint64 *last = lookup(lastTime, m_lastTime, r.server); last && t <= *last)
            t = *last + 1;
        lastTime[r.server] = t;
        insert.bind(1, qint64(r.server)).bind(2, t).bind(3, qint64(r.socket));
        insert.bind(4, r.socketMs).bind(5, r.pingMs).bind(6, r.pingStatus);
        if (!insert.run())
            return false;
        const HistoryRecord *shown = lookup(known, m_knownServer, r.server);
        // The server row is written only when it is new to the map or its name, address or port
        // differs, not for every result.
        if (!shown || shown->name != r.name || shown->address != r.address
            || shown->port != r.port) {
            server.bind(1, qint64(r.server)).bind(2, r.name).bind(3, r.address);
            server.bind(4, qint64(r.port));
            if (!server.run())
                return false;
            known[r.server] = r;
        }
        const bool *state = lookup(failingState, m_failingState, r.server);
        // change holds only the turning points: outcomes ok, ok, failing, failing, ok add rows for
        // the first, third and fifth, if the server was unknown before. It uses the adjusted t, so
        // it matches the raw row.
        if (!state || *state != r.failing) {
            change.bind(1, qint64(r.server)).bind(2, t).bind(3, qint64(r.failing ? 1 : 0));
            if (!change.run())
                return false;
            failingState[r.server] = r.failing;
        }
    }
    if (!HistoryExec(db, "COMMIT"))
        return false;
    for (auto &[key, value] : lastTime)
        m_lastTime[key] = value;
    for (auto &[key, value] : failingState)
        m_failingState[key] = value;
    for (auto &[key, value] : known)
        m_knownServer[key] = std::move(value);
    return true;
}

qint64 HistoryWriter::meta(const char *key, qint64 fallback)
{
    HistoryStatement read(m_connection.db(), "SELECT value FROM meta WHERE key = ?1");
    read.bind(1, QString::fromLatin1(key));
    // A read that fails gives the fallback as well, just like a key that isn't there.
    return read.next() ? read.integer(0) : fallback;
}

bool HistoryWriter::setMeta(const char *key, qint64 value)
{
    HistoryStatement write(m_connection.db(),
                           "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)");
    write.bind(1, QString::fromLatin1(key)).bind(2, value);
    return write.run();
}

bool HistoryWriter::maintain(qint64 now, qint64 earliest)
{
    if (!m_connection)
        return true;
    const qint64 hour = floorTo(now, Hour);
    const qint64 day = floorTo(now, Day);
    // The mark is the end of what has been rolled: hours that start before it are done. A new file
    // has none, so the first roll-up starts at 0.
    const qint64 rolledHour = meta("hour", 0);
    if (rolledHour > hour)
        return true; // the clock was set back: those hours are rolled already
    // A result reported late, for an hour already rolled, rolls that hour again (and its
    // day) while all the hour's results are still kept.
    const qint64 lateHour = floorTo(earliest, Hour);
    // With now at 15000 the current hour starts at 14400. If the mark is 14400 too and the oldest
    // result is from 10900, its hour 10800 lies before the mark, so rolling starts again at 10800,
    // provided the raw retention reaches back that far. Beyond the retention, a new sum would
    // replace a full bucket with a partial one.
    const qint64 fromHour = lateHour < rolledHour && lateHour >= hour - m_retention.rawSeconds()
                                ? lateHour
                                : rolledHour;
    if (fromHour >= hour)
        return true;
    sqlite3 *db = m_connection.db();
    // Nothing runs after a failing statement before its error is read, so the error
    // read is the one that stopped the work.
    bool done = HistoryExec(db, "BEGIN IMMEDIATE");
    // The mark is stored in the same transaction as the buckets, so a failure undoes both and the
    // next call rolls the same hours again.
    done = done && rollHours(fromHour, hour) && setMeta("hour", hour);
    if (done) {
        const qint64 rolledDay = meta("day", 0);
        // Days are summed from the hourly buckets just written, so a re-rolled hour of a finished
        // day takes that day with it. From hour 169200 with a day mark of 172800, rolling starts
        // at day 86400.
        const qint64 lateDay = floorTo(fromHour, Day);
        const qint64 fromDay = lateDay < rolledDay && lateDay >= day - m_retention.hourlySeconds()
                                   ? lateDay
                                   : rolledDay;
        if (fromDay < day)
            done = rollDays(fromDay, day) && setMeta("day", day);
    }
    // Pruning comes after both roll-ups, so that rows are summed before they are deleted.
    done = done && prune(now) && HistoryExec(db, "COMMIT");
    if (!done) {
        const int code = sqlite3_extended_errcode(db);
        const QString reason = HistoryErrorText(db);
        HistoryExec(db, "ROLLBACK");
        if (IsDamagedFileCode(code)) {
            // Damaged where the roll-up read it: trying again would fail every run.
            startAnew();
            return false;
        }
        fail(QStringLiteral("历史记录无法整理(%1)：%2").arg(m_path, reason));
        // True although the roll-up failed: the batch itself is already committed, and false would
        // make write() store it a second time under shifted times.
        return true;
    }
    // Runs after the commit because deleteServer() begins a transaction of its own, and SQLite
    // doesn't nest them.
    dropDeletedServers();
    return true;
}

std::vector<int> HistoryWriter::historyServers()
{
    // The ids are gathered first, so no read of the server table is still going on while callers
    // change or delete rows.
    std::vector<int> servers;
    HistoryStatement all(m_connection.db(), "SELECT id FROM server");
    while (all.next())
        servers.push_back(int(all.integer(0)));
    return servers;
}

// Sums each server's rows of `read` into buckets of `span` and stores them. `bindFor`
// binds the statement for a server and returns the reader of its rows.
template<typename BindFor>
bool HistoryWriter::rollUp(HistoryStatement &read, qint64 span, BindFor bindFor)
{
    HistoryStatement insert(m_connection.db(), InsertBucket);
    if (!read.ok() || !insert.ok())
        return false;
    for (const int server : historyServers()) {
        const auto part = bindFor(read, server);
        BucketBuilder builder;
        // No bucket starts at -1, since starts are multiples of the span, so the first row always
        // opens one.
        qint64 current = -1;
        // An empty builder stores nothing, so a span without rows gets no bucket.
        const auto flush = [&] {
            return builder.empty() || storeBucket(insert, server, builder.finish());
        };
        while (read.next()) {
            const HistoryBucket b = part(read);
            const qint64 start = floorTo(b.t, span);
            // A bucket is stored as soon as a row of another span arrives, so rows of one span
            // have to come one after another. If a span came up twice, the second part would be
            // stored as a bucket of its own.
            if (start != current) {
                if (!flush())
                    return false;
                builder = BucketBuilder(start, span);
                current = start;
            }
            builder.add(b);
        }
        // The loop also ends on a read error. Only a read that reached its end may store the last
        // bucket, otherwise a partial sum would pass for a whole one.
        const bool finished = read.done();
        // SQLite accepts new bindings only after a reset, and the next server binds this statement
        // again.
        read.reset();
        if (!finished || !flush())
            return false;
    }
    return true;
}

bool HistoryWriter::rollHours(qint64 from, qint64 to)
{
    HistoryStatement read(m_connection.db(), RawOfServerSql);
    return rollUp(read, Hour, [&](HistoryStatement &statement, int server) {
        statement.bind(1, qint64(server)).bind(2, from).bind(3, to);
        return [](const HistoryStatement &row) { return RawRow(row); };
    });
}

bool HistoryWriter::rollDays(qint64 from, qint64 to)
{
    HistoryStatement read(m_connection.db(), BucketsOfServerSql);
    return rollUp(read, Day, [&](HistoryStatement &statement, int server) {
        // Reads the hourly buckets, not the raw rows, which may have been pruned by then. This is
        // why maintain() calls rollHours() first.
        statement.bind(1, Hour).bind(2, qint64(server)).bind(3, from).bind(4, to);
        return [](const HistoryStatement &row) { return BucketRow(row, Hour); };
    });
}

bool HistoryWriter::prune(qint64 now)
{
    sqlite3 *db = m_connection.db();
    // The cuts fall on whole hours and days, so a span is kept or removed entirely. With now at
    // 15000 and a raw retention of 7200 the cut is 7200: a row at 7199 goes, one at 7200 stays.
    // maintain() uses the same limits to decide what can still be rolled again.
    const qint64 rawCut = floorTo(now, Hour) - m_retention.rawSeconds();
    const qint64 hourlyCut = floorTo(now, Day) - m_retention.hourlySeconds();
    const qint64 dailyCut = floorTo(now, Day) - m_retention.dailySeconds();
    HistoryStatement raw(db, "DELETE FROM raw WHERE server = ?1 AND t < ?2");
    HistoryStatement hourly(db, "DELETE FROM bucket WHERE span = 3600 AND server = ?1 AND t < ?2");
    HistoryStatement daily(db, "DELETE FROM bucket WHERE span = 86400 AND server = ?1 AND t < ?2");
    for (const int server : historyServers()) {
        const qint64 id = server;
        if (!raw.bind(1, id).bind(2, rawCut).run() || !hourly.bind(1, id).bind(2, hourlyCut).run()
            || !daily.bind(1, id).bind(2, dailyCut).run())
            return false;
    }
    return true;
}

void HistoryWriter::dropDeletedServers()
{
    if (!m_connection)
        return;
    // The server list is read on a connection of its own that only reads; a list that
    // cannot be read deletes nothing.
    sqlite3 *list = nullptr;
    const QByteArray name = m_serverListPath.toUtf8();
    if (sqlite3_open_v2(name.constData(), &list, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // too; closing null does nothing.
        sqlite3_close_v2(list);
        return;
    }
    sqlite3_busy_timeout(list, 1000);
    QSet<int> listed;
    bool readAll = false;
    {
        // The inner block finalises the statement before its connection is closed.
        HistoryStatement ids(list, "SELECT ID FROM ServerList");
        while (ids.next())
            listed.insert(int(ids.integer(0)));
        // False after a failed prepare or a read that broke off, so a partly read list can't cause
        // deletions. A list read to its end without any rows does count, and then the history of
        // every server is deleted.
        readAll = ids.done();
    }
    sqlite3_close_v2(list);
    if (!readAll)
        return;
    for (const int server : historyServers())
        if (!listed.contains(server))
            deleteServer(server);
}

void HistoryWriter::deleteServer(int server)
{
    sqlite3 *db = m_connection.db();
    // All four tables change in one transaction. If it fails, the server keeps its rows and its
    // map entries, and the next dropDeletedServers() tries again.
    if (!HistoryExec(db, "BEGIN IMMEDIATE"))
        return;
    bool done = true;
    for (const char *sql :
         {"DELETE FROM raw WHERE server = ?1", "DELETE FROM bucket WHERE server = ?1",
          "DELETE FROM change WHERE server = ?1", "DELETE FROM server WHERE id = ?1"}) {
        HistoryStatement remove(db, sql);
        done = done && remove.bind(1, qint64(server)).run();
    }
    if (!done || !HistoryExec(db, "COMMIT")) {
        HistoryExec(db, "ROLLBACK");
        return;
    }
    // Forgotten only after the commit; if the id is used again, its first result writes the server
    // and change rows anew.
    m_lastTime.erase(server);
    m_failingState.erase(server);
    m_knownServer.erase(server);
}
