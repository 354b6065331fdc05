#include "store/history/historyreader.h"

#include "store/history/historyrows.h"
#include "store/history/historysql.h"
#include "table/isotime.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;

// The start of the bucket of `span` that holds t (UTC, as the buckets).
qint64 bucketStart(qint64 t, qint64 span)
{
    return span == Day ? IsoTime::floorToDayUtc(t) : IsoTime::floorToHourUtc(t);
}

// Sums of each server, built as the records come.
struct ServerTotals
{
    HistorySummary summary;
    BucketBuilder all;
    void add(const HistoryBucket &record)
    {
        summary.add(record);
        all.add(record);
    }
};

} // namespace

HistorySummary HistoryCover::summary() const
{
    HistorySummary sum;
    for (const HistoryBucket &record : records)
        sum.add(record);
    return sum;
}

bool HistoryReader::open(const QString &path)
{
    m_connection = OpenHistoryForReading(path);
    m_readError.clear();
    m_snapshots = 0;
    return bool(m_connection);
}

HistoryReader::Snapshot::Snapshot(const HistoryReader &reader)
    : m_reader(reader)
{
    m_reader.begin();
}

HistoryReader::Snapshot::~Snapshot()
{
    m_reader.end();
}

void HistoryReader::begin() const
{
    if (m_snapshots++ > 0 || !m_connection)
        return;
    // A deferred transaction takes its snapshot at its first read: read at once.
    HistoryExec(m_connection.db(), "BEGIN");
    HistoryStatement pin(m_connection.db(), "SELECT count(*) FROM meta");
    if (!pin.next())
        finished(pin);
}

void HistoryReader::end() const
{
    if (--m_snapshots > 0 || !m_connection)
        return;
    HistoryExec(m_connection.db(), "COMMIT");
}

bool HistoryReader::finished(const HistoryStatement &statement) const
{
    if (statement.done())
        return true;
    if (m_readError.isEmpty())
        m_readError = HistoryErrorText(m_connection.db());
    return false;
}

std::vector<HistoryServer> HistoryReader::servers() const
{
    std::vector<HistoryServer> found;
    HistoryStatement all(m_connection.db(),
                         "SELECT id, name, address, port FROM server ORDER BY id");
    while (all.next())
        found.push_back({int(all.integer(0)), all.text(1), all.text(2), int(all.integer(3))});
    finished(all);
    return found;
}

std::optional<HistoryServer> HistoryReader::server(int id) const
{
    HistoryStatement one(m_connection.db(),
                         "SELECT id, name, address, port FROM server WHERE id = ?1");
    one.bind(1, qint64(id));
    if (!one.next()) {
        finished(one);
        return std::nullopt;
    }
    return HistoryServer{int(one.integer(0)), one.text(1), one.text(2), int(one.integer(3))};
}

void HistoryReader::raw(std::optional<int> server, qint64 from, qint64 to, const Sink &sink) const
{
    if (from >= to)
        return;
    HistoryStatement read(m_connection.db(), server ? RawOfServerSql : RawOfAllSql);
    read.bind(1, qint64(server.value_or(0))).bind(2, from).bind(3, to);
    while (read.next())
        sink(RowServer(read, true), RawRow(read));
    finished(read);
}

// The buckets of `span` that start within [from, to); whether there was any.
bool HistoryReader::buckets(qint64 span, std::optional<int> server, qint64 from, qint64 to,
                            const Sink &sink) const
{
    // One server's buckets are looked up start by start: not before the file's first.
    const auto oldest = first("SELECT min(t) FROM bucket WHERE span = ?1", span);
    if (!oldest)
        return false;
    from = std::max(from, *oldest);
    if (from >= to)
        return false;
    HistoryStatement read(m_connection.db(), server ? BucketsOfServerSql : BucketsOfAllSql);
    read.bind(1, span).bind(2, qint64(server.value_or(0))).bind(3, from).bind(4, to);
    bool any = false;
    while (read.next()) {
        sink(RowServer(read, false), BucketRow(read, span));
        any = true;
    }
    finished(read);
    return any;
}

std::optional<qint64> HistoryReader::first(const char *sql, std::optional<qint64> value) const
{
    HistoryStatement read(m_connection.db(), sql);
    if (value)
        read.bind(1, *value);
    if (read.next())
        return read.optionalInteger(0);
    finished(read);
    return std::nullopt;
}

qint64 HistoryReader::rolledHour() const
{
    // The start of the first hour not rolled into buckets yet.
    return first("SELECT value FROM meta WHERE key = 'hour'").value_or(0);
}

// Where each kind of record is read: daily buckets before `hourlyFrom`, hourly buckets
// from there to `rawFrom`, results from there on. Both seams lie on the edges of the
// buckets before them, so only the ends of a range can cut a bucket. From `rawComplete`
// on (an hour's start) every result is still kept.
struct HistoryReader::Seams
{
    qint64 hourlyFrom = 0, rawFrom = 0, rawComplete = 0;
};

qint64 HistoryReader::rawComplete(qint64 rolled) const
{
    // Results expire by whole hours, so the hour of the oldest one kept is whole; the hours
    // not rolled yet never expire.
    const auto oldest = first("SELECT min(t_min) FROM run");
    return oldest ? std::min(IsoTime::floorToHourUtc(*oldest), rolled) : rolled;
}

qint64 HistoryReader::firstHourly() const
{
    return first("SELECT min(t) FROM bucket WHERE span = 3600")
        .value_or(std::numeric_limits<qint64>::max());
}

HistoryReader::Seams HistoryReader::seriesSeams() const
{
    // Results wherever they are all kept, buckets only before them. Hourly buckets expire
    // by whole days, so daily ones take over from the day before the first hourly one.
    const qint64 rawFrom = rawComplete(rolledHour());
    return {IsoTime::floorToDayUtc(std::min(firstHourly(), rawFrom)), rawFrom, rawFrom};
}

HistoryReader::Seams HistoryReader::coarseSeams() const
{
    // Buckets wherever they are rolled; results for the hours not rolled yet, and for the
    // pieces of buckets at the range's ends where they are all kept.
    const qint64 rolled = rolledHour();
    return {IsoTime::floorToDayUtc(std::min(firstHourly(), rolled)), rolled, rawComplete(rolled)};
}

HistoryCover HistoryReader::series(int server, qint64 from, qint64 to) const
{
    const Snapshot snapshot(*this);
    HistoryCover cover;
    cover.period = read(server, from, to, seriesSeams(),
                        [&](int, const HistoryBucket &b) { cover.records.push_back(b); });
    return cover;
}

HistoryCover HistoryReader::coarse(int server, qint64 from, qint64 to) const
{
    const Snapshot snapshot(*this);
    HistoryCover cover;
    cover.period = read(server, from, to, coarseSeams(),
                        [&](int, const HistoryBucket &b) { cover.records.push_back(b); });
    return cover;
}

HistorySums HistoryReader::coarseOfAll(qint64 from, qint64 to) const
{
    const Snapshot snapshot(*this);
    std::unordered_map<int, ServerTotals> totals;
    HistorySums sums;
    sums.period = read(std::nullopt, from, to, coarseSeams(),
                       [&](int server, const HistoryBucket &b) { totals[server].add(b); });
    sums.servers.reserve(totals.size());
    for (auto &[server, sum] : totals)
        sums.servers.push_back({server, sum.summary, sum.all.finish()});
    std::sort(sums.servers.begin(), sums.servers.end(),
              [](const auto &a, const auto &b) { return a.server < b.server; });
    return sums;
}

HistoryPeriod HistoryReader::read(std::optional<int> server, qint64 from, qint64 to,
                                  const Seams &seams, const Sink &sink) const
{
    HistoryPeriod period{from, to};
    if (from >= to)
        return period;
    readSpan(Day, server, from, std::min(to, seams.hourlyFrom), seams.rawComplete, period, sink);
    readSpan(Hour, server, std::max(from, seams.hourlyFrom), std::min(to, seams.rawFrom),
             seams.rawComplete, period, sink);
    raw(server, std::max(from, seams.rawFrom), to, sink);
    return period;
}

// The buckets of `span` within [from, to). The whole buckets are read as they are; a piece
// of a bucket at an end of the range is read as its results where they are all kept, else
// the bucket counts whole and the period covered reaches out to its edges.
void HistoryReader::readSpan(qint64 span, std::optional<int> server, qint64 from, qint64 to,
                             qint64 rawComplete, HistoryPeriod &period, const Sink &sink) const
{
    if (from >= to)
        return;
    const auto piece = [&](qint64 pieceFrom, qint64 pieceTo) {
        if (pieceFrom >= rawComplete) {
            raw(server, pieceFrom, pieceTo, sink);
            return;
        }
        const qint64 start = bucketStart(pieceFrom, span);
        // No results in that bucket: nothing counted outside the range.
        if (buckets(span, server, start, start + 1, sink))
            period = period.joined({start, start + span});
    };
    const qint64 firstEdge = bucketStart(from + span - 1, span);
    const qint64 lastEdge = bucketStart(to, span);
    if (firstEdge > lastEdge) { // the range lies inside one bucket
        piece(from, to);
        return;
    }
    if (from < firstEdge)
        piece(from, firstEdge);
    buckets(span, server, firstEdge, lastEdge, sink);
    if (lastEdge < to)
        piece(lastEdge, to);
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
    else
        finished(before);
    HistoryStatement within(m_connection.db(),
                            "SELECT t, failing FROM change WHERE server = ?1 AND t >= ?2 "
                            "AND t < ?3 ORDER BY t");
    within.bind(1, qint64(server)).bind(2, from).bind(3, to);
    while (within.next())
        found.push_back({within.integer(0), within.integer(1) != 0});
    finished(within);
    return found;
}
