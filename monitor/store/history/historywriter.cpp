#include "store/history/historywriter.h"

#include "store/history/historybucket.h"
#include "store/history/historyrows.h"
#include "store/history/historysql.h"
#include "table/isotime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <utility>

namespace {

QString notWritten(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("History", "历史记录无法写入(%1)：%2").arg(path, reason);
}

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

qint64 bucketStart(qint64 t, qint64 span)
{
    return span == Day ? IsoTime::floorToDayUtc(t) : IsoTime::floorToHourUtc(t);
}

const char *const InsertBucket =
    "INSERT OR REPLACE INTO bucket (span, t, server, ok, wrong, error, timeout, skipped, "
    "skipped_failed, pinged, lost, lost_status, s_min, s_med, s_max, p_min, p_med, p_max, "
    "t_first, t_last, echoes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
    "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

bool storeBucket(HistoryStatement &insert, int server, const HistoryBucket &b)
{
    insert.bind(1, b.span).bind(2, b.t).bind(3, qint64(server));
    insert.bind(4, qint64(b.ok)).bind(5, qint64(b.wrong)).bind(6, qint64(b.error));
    insert.bind(7, qint64(b.timeout)).bind(8, qint64(b.skipped)).bind(9, qint64(b.skippedFailed));
    insert.bind(10, qint64(b.pinged)).bind(11, qint64(b.lost)).bind(12, b.lostStatus);
    insert.bind(13, b.sMin).bind(14, b.sMed).bind(15, b.sMax);
    insert.bind(16, b.pMin).bind(17, b.pMed).bind(18, b.pMax);
    insert.bind(19, b.first).bind(20, b.last).bindBlob(21, EncodeEchoSpread(b.echoes));
    return insert.run();
}

bool isFailure(SocketOutcome socket)
{
    return socket == SocketOutcome::WrongReply || socket == SocketOutcome::Error
           || socket == SocketOutcome::Timeout;
}

// The batch's places by server, each server's results in the order they came: written so,
// a run's results fill its pages from the front, in key order.
std::vector<size_t> byServer(const HistoryBatch &batch)
{
    std::vector<size_t> order(batch.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return batch[a].server < batch[b].server; });
    return order;
}

} // namespace

HistoryWriter::HistoryWriter(QString path, QString serverListPath, HistoryRetention retention,
                             const Clock &clock)
    : m_path(std::move(path))
    , m_serverListPath(std::move(serverListPath))
    , m_retention(retention)
    , m_clock(clock)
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
    if (m_connection)
        return true;
    m_connection = OpenHistoryForWriting(m_path, m_clock.now());
    if (!m_connection.setAside.isEmpty())
        emit setAside(m_connection.setAside);
    if (!m_connection) {
        fail(notWritten(m_path, m_connection.error));
        return false;
    }
    loadLastStates();
    dropDeletedServers();
    return true;
}

void HistoryWriter::loadLastStates()
{
    m_lastFailed.clear();
    m_failingState.clear();
    m_knownServer.clear();
    m_lateFrom = std::numeric_limits<qint64>::max();
    HistoryStatement last(m_connection.db(), "SELECT server, failing FROM change c WHERE t = "
                                             "(SELECT max(t) FROM change WHERE server = c.server)");
    while (last.next())
        m_failingState[int(last.integer(0))] = last.integer(1) != 0;
    // The servers' results of the last few writes, the latest last.
    HistoryStatement recent(m_connection.db(),
                            "SELECT server, socket, after_failure FROM raw WHERE run >= "
                            "(SELECT max(id) - 9 FROM run) ORDER BY run, server, seq");
    while (recent.next())
        m_lastFailed[int(recent.integer(0))] =
            isFailure(SocketOutcome(recent.integer(1))) || recent.integer(2) != 0;
}

void HistoryWriter::write(const HistoryBatch &batch)
{
    write(batch, m_clock.now().toSecsSinceEpoch());
}

void HistoryWriter::write(const HistoryBatch &batch, qint64 now)
{
    if (!open())
        return;
    if (!writeRecords(batch)) {
        const int code = sqlite3_extended_errcode(m_connection.db());
        const QString reason = HistoryErrorText(m_connection.db());
        HistoryExec(m_connection.db(), "ROLLBACK");
        // A file damaged while in use: set it aside and start anew with this batch.
        if (!IsDamagedFileCode(code) || !startAnew() || !writeRecords(batch)) {
            if (m_connection)
                HistoryExec(m_connection.db(), "ROLLBACK");
            fail(notWritten(m_path, reason));
            return;
        }
    }
    if (m_failing) {
        m_failing = false;
        emit recovered();
    }
    qint64 earliest = now;
    for (const HistoryRecord &r : batch)
        earliest = std::min(earliest, r.t);
    // A roll-up that found the file damaged set it aside: this batch starts the new one.
    if (!maintain(now, earliest) && m_connection && !writeRecords(batch)) {
        const QString reason = HistoryErrorText(m_connection.db());
        HistoryExec(m_connection.db(), "ROLLBACK");
        fail(notWritten(m_path, reason));
    }
}

bool HistoryWriter::startAnew()
{
    m_connection.close();
    const QString newName = SetAsideHistoryFile(m_path, m_clock.now());
    if (!newName.isEmpty())
        emit setAside(newName);
    return open();
}

bool HistoryWriter::writeRecords(const HistoryBatch &batch)
{
    sqlite3 *db = m_connection.db();
    if (!HistoryExec(db, "BEGIN IMMEDIATE"))
        return false;
    // Written into the maps only after the commit, so a failed batch leaves them as the
    // file is.
    const auto lastFailed = m_lastFailed;
    const auto failingState = m_failingState;
    const auto known = m_knownServer;
    if (writeRun(batch) && HistoryExec(db, "COMMIT"))
        return true;
    m_lastFailed = lastFailed;
    m_failingState = failingState;
    m_knownServer = known;
    return false;
}

// Inserts the batch as one write: its results, and the servers' names and changes where
// they are new. Updates the maps as it goes.
bool HistoryWriter::writeRun(const HistoryBatch &batch)
{
    if (batch.empty())
        return true;
    sqlite3 *db = m_connection.db();
    const auto [low, high] = std::minmax_element(
        batch.begin(), batch.end(), [](const auto &a, const auto &b) { return a.t < b.t; });
    HistoryStatement run(db, "INSERT INTO run (t_min, t_max) VALUES (?1, ?2)");
    if (!run.bind(1, low->t).bind(2, high->t).run())
        return false;
    const qint64 runId = sqlite3_last_insert_rowid(db);
    HistoryStatement insert(db, "INSERT INTO raw (run, server, seq, t, socket, socket_ms, "
                                "ping_ms, ping_status, after_failure, echoes) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    HistoryStatement server(db, "INSERT OR REPLACE INTO server (id, name, address, port) "
                                "VALUES (?1, ?2, ?3, ?4)");
    HistoryStatement change(db, "INSERT OR REPLACE INTO change (server, t, failing) "
                                "VALUES (?1, ?2, ?3)");
    if (!insert.ok() || !server.ok() || !change.ok())
        return false;
    // A server's place among its own results of the write: nearly always 0, which the
    // file stores in no bytes at all.
    qint64 seq = 0;
    int previous = 0;
    bool first = true;
    for (const size_t i : byServer(batch)) {
        const HistoryRecord &r = batch[i];
        seq = !first && r.server == previous ? seq + 1 : 0;
        previous = r.server;
        first = false;
        bool &lastFailed = m_lastFailed[r.server];
        const bool afterFailure =
            r.socket == SocketOutcome::NotProbed && lastFailed && !r.ownOutage;
        if (!r.ownOutage) // the server's last failure stays what it was
            lastFailed = isFailure(r.socket) || afterFailure;
        insert.bind(1, runId).bind(2, qint64(r.server)).bind(3, seq).bind(4, r.t);
        insert.bind(5, qint64(r.socket)).bind(6, r.socketMs).bind(7, r.pingMs);
        insert.bind(8, r.pingStatus).bind(9, qint64(afterFailure ? 1 : 0));
        insert.bindBlob(10, EncodeEchoSpread(r.echoes));
        if (!insert.run())
            return false;
        const auto shown = m_knownServer.find(r.server);
        if (shown == m_knownServer.end() || shown->second.name != r.name
            || shown->second.address != r.address || shown->second.port != r.port) {
            server.bind(1, qint64(r.server)).bind(2, r.name).bind(3, r.address);
            if (!server.bind(4, qint64(r.port)).run())
                return false;
            m_knownServer[r.server] = r;
        }
        const auto state = m_failingState.find(r.server);
        if (state == m_failingState.end() || state->second != r.failing) {
            change.bind(1, qint64(r.server)).bind(2, r.t).bind(3, qint64(r.failing ? 1 : 0));
            if (!change.run())
                return false;
            m_failingState[r.server] = r.failing;
        }
    }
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
    const qint64 hour = IsoTime::floorToHourUtc(now);
    const qint64 rolledHour = meta("hour", 0);
    // Results for hours rolled already (reported late, or the clock set back) are rolled
    // into them again while all the hour's results are still kept.
    const qint64 lateHour = IsoTime::floorToHourUtc(std::min(earliest, m_lateFrom));
    if (lateHour < rolledHour)
        m_lateFrom = std::min(m_lateFrom, lateHour);
    if (rolledHour > hour)
        return true; // the clock was set back: roll again once it has caught up
    const qint64 fromHour = lateHour < rolledHour && lateHour >= hour - m_retention.rawSeconds()
                                ? lateHour
                                : rolledHour;
    if (fromHour >= hour)
        return true;
    if (rollUp(fromHour, hour, IsoTime::floorToDayUtc(now)) && prune(now)
        && HistoryExec(m_connection.db(), "COMMIT")) {
        m_lateFrom = std::numeric_limits<qint64>::max();
        FoldHistoryLog(m_connection.db());
        dropDeletedServers();
        return true;
    }
    const QString reason = HistoryErrorText(m_connection.db());
    HistoryExec(m_connection.db(), "ROLLBACK");
    if (foundDamaged()) {
        // Damaged where the roll-up read it: trying again would fail every run.
        startAnew();
        return false;
    }
    fail(QCoreApplication::translate("History", "历史记录无法整理(%1)：%2").arg(m_path, reason));
    return true;
}

bool HistoryWriter::foundDamaged()
{
    const int code = sqlite3_extended_errcode(m_connection.db());
    return IsDamagedFileCode(code) || IsDamagedFileCode(CheckWholeHistoryFile(m_connection.db()));
}

// Opens the roll-up's transaction and rolls the hours from `fromHour` to `hour`, and the
// finished days up to `day` that they touch.
bool HistoryWriter::rollUp(qint64 fromHour, qint64 hour, qint64 day)
{
    // Nothing runs after a failing statement before its error is read, so the error read
    // is the one that stopped the work.
    if (!HistoryExec(m_connection.db(), "BEGIN IMMEDIATE") || !rollHours(fromHour, hour)
        || !setMeta("hour", hour))
        return false;
    const qint64 rolledDay = meta("day", 0);
    const qint64 lateDay = IsoTime::floorToDayUtc(fromHour);
    const qint64 fromDay =
        lateDay < rolledDay && lateDay >= day - m_retention.hourlySeconds() ? lateDay : rolledDay;
    return fromDay >= day || (rollDays(fromDay, day) && setMeta("day", day));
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

// Sums each server's records into buckets of `span` and stores them. `read(server, add)`
// reads the server's records in time order and hands each to `add`; false on an error.
template<typename Read>
bool HistoryWriter::rollServers(qint64 span, Read read)
{
    HistoryStatement insert(m_connection.db(), InsertBucket);
    if (!insert.ok())
        return false;
    for (const int server : historyServers()) {
        BucketBuilder builder;
        qint64 current = -1;
        bool stored = true;
        const auto flush = [&] {
            stored = stored && (builder.empty() || storeBucket(insert, server, builder.finish()));
        };
        const bool readAll = read(server, [&](const HistoryBucket &b) {
            const qint64 start = bucketStart(b.t, span);
            if (start != current) {
                flush();
                builder = BucketBuilder(start, span);
                current = start;
            }
            builder.add(b);
        });
        flush();
        if (!readAll || !stored)
            return false;
    }
    return true;
}

bool HistoryWriter::rollHours(qint64 from, qint64 to)
{
    HistoryStatement read(m_connection.db(), RawOfServerSql);
    return read.ok() && rollServers(Hour, [&](int server, const auto &add) {
               read.bind(1, qint64(server)).bind(2, from).bind(3, to);
               while (read.next())
                   add(RawRow(read));
               const bool finished = read.done();
               read.reset();
               return finished;
           });
}

bool HistoryWriter::rollDays(qint64 from, qint64 to)
{
    // Hourly buckets are looked up hour by hour: from the first one on, not from the
    // first day ever rolled.
    HistoryStatement first(m_connection.db(), "SELECT min(t) FROM bucket WHERE span = 3600");
    if (!first.next())
        return false; // min() has a row unless the read failed
    const auto oldest = first.optionalInteger(0);
    if (!oldest)
        return true; // no hourly buckets: no day to roll
    from = std::max(from, IsoTime::floorToDayUtc(*oldest));
    HistoryStatement read(m_connection.db(), BucketsOfServerSql);
    return read.ok() && rollServers(Day, [&](int server, const auto &add) {
               read.bind(1, Hour).bind(2, qint64(server)).bind(3, from).bind(4, to);
               while (read.next())
                   add(BucketRow(read, Hour));
               const bool finished = read.done();
               read.reset();
               return finished;
           });
}

bool HistoryWriter::prune(qint64 now)
{
    sqlite3 *db = m_connection.db();
    const qint64 rawCut = IsoTime::floorToHourUtc(now) - m_retention.rawSeconds();
    const qint64 hourlyCut = IsoTime::floorToDayUtc(now) - m_retention.hourlySeconds();
    const qint64 dailyCut = IsoTime::floorToDayUtc(now) - m_retention.dailySeconds();
    // Whole writes from the front of the table, then what older results a write at the
    // cut still holds; each statement removes one range of keys.
    const char *const statements[] = {
        "DELETE FROM raw WHERE run IN (SELECT id FROM run WHERE t_max < ?1)",
        "DELETE FROM run WHERE t_max < ?1",
        "DELETE FROM raw WHERE run IN (SELECT id FROM run WHERE t_min < ?1) AND t < ?1",
        "UPDATE run SET t_min = ?1 WHERE t_min < ?1",
    };
    for (const char *sql : statements) {
        HistoryStatement remove(db, sql);
        if (!remove.bind(1, rawCut).run())
            return false;
    }
    HistoryStatement buckets(db, "DELETE FROM bucket WHERE span = ?1 AND t < ?2");
    return buckets.bind(1, Hour).bind(2, hourlyCut).run()
           && buckets.bind(1, Day).bind(2, dailyCut).run();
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
        sqlite3_close_v2(list);
        return;
    }
    sqlite3_busy_timeout(list, 1000);
    QSet<int> listed;
    bool readAll = false;
    {
        HistoryStatement ids(list, "SELECT ID FROM ServerList");
        while (ids.next())
            listed.insert(int(ids.integer(0)));
        readAll = ids.done();
    }
    sqlite3_close_v2(list);
    if (!readAll)
        return;
    std::vector<int> gone;
    for (const int server : historyServers())
        if (!listed.contains(server))
            gone.push_back(server);
    if (!gone.empty())
        deleteServers(gone);
}

// Deletes the servers' records in one pass over each table (results are not kept by
// server, so each server alone would read the whole table).
void HistoryWriter::deleteServers(const std::vector<int> &servers)
{
    sqlite3 *db = m_connection.db();
    if (!HistoryExec(db, "BEGIN IMMEDIATE"))
        return;
    QByteArray ids;
    for (const int server : servers)
        ids += (ids.isEmpty() ? "" : ",") + QByteArray::number(server);
    bool done = true;
    for (const char *sql :
         {"DELETE FROM raw WHERE server IN (%1)", "DELETE FROM bucket WHERE server IN (%1)",
          "DELETE FROM change WHERE server IN (%1)", "DELETE FROM server WHERE id IN (%1)"}) {
        const QByteArray statement = QByteArray(sql).replace("%1", ids);
        done = done && HistoryExec(db, statement.constData());
    }
    if (!done || !HistoryExec(db, "COMMIT")) {
        HistoryExec(db, "ROLLBACK");
        return;
    }
    for (const int server : servers) {
        m_lastFailed.erase(server);
        m_failingState.erase(server);
        m_knownServer.erase(server);
    }
}
