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
    m_readError.clear();
    return bool(m_connection);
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

std::vector<HistoryBucket> HistoryReader::raw(int server, qint64 from, qint64 to) const
{
    std::vector<HistoryBucket> found;
    if (from >= to)
        return found;
    HistoryStatement read(m_connection.db(), RawOfServerSql);
    read.bind(1, qint64(server)).bind(2, from).bind(3, to);
    while (read.next())
        found.push_back(RawRow(read));
    finished(read);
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
    finished(read);
    return found;
}

std::optional<qint64> HistoryReader::first(const char *sql, int server) const
{
    HistoryStatement read(m_connection.db(), sql);
    read.bind(1, qint64(server));
    if (read.next())
        return read.optionalInteger(0);
    finished(read);
    return std::nullopt;
}

qint64 HistoryReader::rolledHour() const
{
    // The start of the first hour not rolled into buckets yet.
    HistoryStatement read(m_connection.db(), "SELECT value FROM meta WHERE key = 'hour'");
    if (read.next())
        return read.integer(0);
    finished(read);
    return 0;
}

// Where each kind of record is read: daily buckets before `hourlyFrom`, hourly buckets
// from there to `rawFrom`, results from there on. Both seams lie on the edges of the
// buckets before them, so only the ends of a range can cut a bucket. From `rawComplete`
// on (an hour's start) every result is still kept.
struct HistoryReader::Seams
{
    qint64 hourlyFrom = 0, rawFrom = 0, rawComplete = 0;
};

HistoryPeriod HistoryPeriod::joined(const HistoryPeriod &other) const
{
    return {std::min(from, other.from), std::max(to, other.to)};
}

qint64 HistoryReader::rawComplete(int server, qint64 rolled) const
{
    // Results expire by whole hours, so the hour of the oldest one kept is whole; the hours
    // not rolled yet never expire.
    const auto oldest = first("SELECT min(t) FROM raw WHERE server = ?1", server);
    return oldest ? std::min(floorTo(*oldest, Hour), rolled) : rolled;
}

qint64 HistoryReader::firstHourly(int server) const
{
    return first("SELECT min(t) FROM bucket WHERE span = 3600 AND server = ?1", server)
        .value_or(std::numeric_limits<qint64>::max());
}

HistoryCover HistoryReader::series(int server, qint64 from, qint64 to) const
{
    // Results wherever they are all kept, buckets only before them. Hourly buckets expire
    // by whole days, so daily ones take over from the day before the first hourly one.
    const qint64 rawFrom = rawComplete(server, rolledHour());
    const qint64 hourlyFrom = floorTo(std::min(firstHourly(server), rawFrom), Day);
    return read(server, from, to, {hourlyFrom, rawFrom, rawFrom});
}

HistoryCover HistoryReader::coarse(int server, qint64 from, qint64 to) const
{
    // Buckets wherever they are rolled; results for the hours not rolled yet, and for the
    // pieces of buckets at the range's ends where they are all kept.
    const qint64 rolled = rolledHour();
    const qint64 hourlyFrom = floorTo(std::min(firstHourly(server), rolled), Day);
    return read(server, from, to, {hourlyFrom, rolled, rawComplete(server, rolled)});
}

HistoryCover HistoryReader::read(int server, qint64 from, qint64 to, const Seams &seams) const
{
    HistoryCover cover{{}, {from, to}};
    if (from >= to)
        return cover;
    readSpan(Day, server, from, std::min(to, seams.hourlyFrom), seams.rawComplete, cover);
    readSpan(Hour, server, std::max(from, seams.hourlyFrom), std::min(to, seams.rawFrom),
             seams.rawComplete, cover);
    append(cover.records, raw(server, std::max(from, seams.rawFrom), to));
    return cover;
}

// The buckets of `span` within [from, to). The whole buckets are read as they are; a piece
// of a bucket at an end of the range is read as its results where they are all kept, else
// the bucket counts whole and the period covered reaches out to its edges.
void HistoryReader::readSpan(qint64 span, int server, qint64 from, qint64 to, qint64 rawComplete,
                             HistoryCover &cover) const
{
    if (from >= to)
        return;
    const auto piece = [&](qint64 pieceFrom, qint64 pieceTo) {
        if (pieceFrom >= rawComplete) {
            append(cover.records, raw(server, pieceFrom, pieceTo));
            return;
        }
        const qint64 start = floorTo(pieceFrom, span);
        std::vector<HistoryBucket> whole = buckets(span, server, start, start + 1);
        if (whole.empty())
            return; // no results in that bucket: nothing counted outside the range
        cover.period = cover.period.joined({start, start + span});
        append(cover.records, std::move(whole));
    };
    const qint64 firstEdge = floorTo(from + span - 1, span);
    const qint64 lastEdge = floorTo(to, span);
    if (firstEdge > lastEdge) { // the range lies inside one bucket
        piece(from, to);
        return;
    }
    if (from < firstEdge)
        piece(from, firstEdge);
    append(cover.records, buckets(span, server, firstEdge, lastEdge));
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
