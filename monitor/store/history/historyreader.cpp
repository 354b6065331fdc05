#include "store/history/historyreader.h"

#include "store/history/historyrows.h"
#include "store/history/historysql.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

qint64 floorTo(qint64 t, qint64 span)
{
    return t - ((t % span) + span) % span;
}

// Appends `part` at the end.
void append(std::vector<HistoryBucket> &into, std::vector<HistoryBucket> part)
{
    into.insert(into.end(), std::make_move_iterator(part.begin()),
                std::make_move_iterator(part.end()));
}

} // namespace

bool HistoryReader::open(const QString &path)
{
    m_connection = OpenHistoryForReading(path);
    return bool(m_connection);
}

std::vector<HistoryServer> HistoryReader::servers() const
{
    std::vector<HistoryServer> found;
    HistoryStatement all(m_connection.db(),
                         "SELECT id, name, address, port FROM server ORDER BY id");
    while (all.next())
        found.push_back({int(all.integer(0)), all.text(1), all.text(2), int(all.integer(3))});
    return found;
}

std::optional<HistoryServer> HistoryReader::server(int id) const
{
    HistoryStatement one(m_connection.db(),
                         "SELECT id, name, address, port FROM server WHERE id = ?1");
    one.bind(1, qint64(id));
    if (!one.next())
        return std::nullopt;
    return HistoryServer{int(one.integer(0)), one.text(1), one.text(2), int(one.integer(3))};
}

std::vector<HistoryBucket> HistoryReader::raw(int server, qint64 from, qint64 to) const
{
    std::vector<HistoryBucket> found;
    if (from >= to)
        return found;
    HistoryStatement read(m_connection.db(), RawOfServerSql);
    read.bind(1, qint64(server)).bind(2, from).bind(3, to);
    while (read.next())
        found.push_back(RawRow(read));
    return found;
}

std::vector<HistoryBucket> HistoryReader::buckets(qint64 span, int server, qint64 from,
                                                  qint64 to) const
{
    std::vector<HistoryBucket> found;
    if (from >= to)
        return found;
    HistoryStatement read(m_connection.db(), BucketsOfServerSql);
    read.bind(1, span).bind(2, qint64(server)).bind(3, from).bind(4, to);
    while (read.next())
        found.push_back(BucketRow(read, span));
    return found;
}

std::optional<qint64> HistoryReader::first(const char *sql, int server) const
{
    HistoryStatement read(m_connection.db(), sql);
    read.bind(1, qint64(server));
    return read.next() ? read.optionalInteger(0) : std::nullopt;
}

qint64 HistoryReader::rolledHour() const
{
    HistoryStatement read(m_connection.db(), "SELECT value FROM meta WHERE key = 'hour'");
    return read.next() ? read.integer(0) : 0;
}

std::vector<HistoryBucket> HistoryReader::series(int server, qint64 from, qint64 to) const
{
    constexpr qint64 Never = std::numeric_limits<qint64>::max();
    // A bucket is shown only where the finer records do not cover its span.
    const qint64 rawFrom =
        first("SELECT min(t) FROM raw WHERE server = ?1", server).value_or(Never);
    const qint64 hourlyTo = rawFrom == Never ? Never : floorTo(rawFrom, Hour);
    const qint64 hourlyFrom = std::min(
        hourlyTo, first("SELECT min(t) FROM bucket WHERE span = 3600 AND server = ?1", server)
                      .value_or(Never));
    const qint64 dailyTo = hourlyFrom == Never ? Never : floorTo(hourlyFrom, Day);
    std::vector<HistoryBucket> found;
    append(found, buckets(Day, server, from, std::min(to, dailyTo)));
    append(found, buckets(Hour, server, std::max(from, dailyTo), std::min(to, hourlyTo)));
    append(found, raw(server, std::max(from, rawFrom), to));
    return found;
}

std::vector<HistoryBucket> HistoryReader::coarse(int server, qint64 from, qint64 to) const
{
    constexpr qint64 Never = std::numeric_limits<qint64>::max();
    const qint64 rolled = rolledHour();
    const qint64 hourlyFrom = std::min(
        rolled, first("SELECT min(t) FROM bucket WHERE span = 3600 AND server = ?1", server)
                    .value_or(Never));
    // Daily buckets only where whole days lie before the hourly ones.
    const qint64 dailyTo = hourlyFrom == Never ? Never : floorTo(hourlyFrom, Day);
    // A range that starts inside an hour takes that hour's own results (where they are
    // still kept) instead of leaving out the hour's bucket, which begins before the range.
    const qint64 wholeHoursFrom = std::min(floorTo(from + Hour - 1, Hour), std::max(rolled, from));
    std::vector<HistoryBucket> found;
    append(found, buckets(Day, server, from, std::min(to, dailyTo)));
    append(found, raw(server, from, std::min(wholeHoursFrom, to)));
    append(found, buckets(Hour, server, std::max(wholeHoursFrom, dailyTo), std::min(to, rolled)));
    append(found, raw(server, std::max(wholeHoursFrom, rolled), to));
    return found;
}

std::vector<HistoryChange> HistoryReader::changes(int server, qint64 from, qint64 to) const
{
    std::vector<HistoryChange> found;
    HistoryStatement before(m_connection.db(),
                            "SELECT t, failing FROM change WHERE server = ?1 AND t < ?2 "
                            "ORDER BY t DESC LIMIT 1");
    before.bind(1, qint64(server)).bind(2, from);
    if (before.next())
        found.push_back({from, before.integer(1) != 0});
    HistoryStatement within(m_connection.db(),
                            "SELECT t, failing FROM change WHERE server = ?1 AND t >= ?2 "
                            "AND t < ?3 ORDER BY t");
    within.bind(1, qint64(server)).bind(2, from).bind(3, to);
    while (within.next())
        found.push_back({within.integer(0), within.integer(1) != 0});
    return found;
}
