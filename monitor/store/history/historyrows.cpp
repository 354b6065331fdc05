/*
 * Turns the current row of a raw or bucket statement into a HistoryBucket, reading columns by
 * position, so the numbers used here must follow the SELECT lists in the header. In both kinds the
 * server comes after the main values, and the columns behind it are counted from the server's own.
 */
#include "store/history/historyrows.h"

#include "store/history/historysql.h"

namespace {

constexpr int RawServerColumn = 6;
constexpr int BucketServerColumn = 16;

} // namespace

HistoryBucket RawRow(const HistoryStatement &row)
{
    HistoryRecord record;
    record.t = row.integer(0);
    record.socket = SocketOutcome(row.integer(1));
    record.socketMs = row.optionalInteger(2);
    record.pingMs = row.optionalInteger(3);
    record.pingStatus = row.optionalInteger(4);
    record.afterFailure = row.integer(5) != 0;
    record.echoes = DecodeEchoSpread(row.blob(RawServerColumn + 1));
    return BucketOf(record);
}

int RowServer(const HistoryStatement &row, bool raw)
{
    return int(row.integer(raw ? RawServerColumn : BucketServerColumn));
}

HistoryBucket BucketRow(const HistoryStatement &row, qint64 span)
{
    HistoryBucket b;
    b.t = row.integer(0);
    b.span = span;
    int *const counts[] = {&b.ok, &b.wrong, &b.error, &b.timeout, &b.skipped, &b.pinged, &b.lost};
    int column = 1;
    for (int *count : counts)
        *count = int(row.integer(column++));
    std::optional<qint64> *const values[] = {&b.lostStatus, &b.sMin, &b.sMed, &b.sMax,
                                             &b.pMin,       &b.pMed, &b.pMax};
    for (std::optional<qint64> *value : values)
        *value = row.optionalInteger(column++);
    // Seven counts took columns 1 to 7 and seven optional values 8 to 14, so column is now 15,
    // skipped_failed. Both arrays must keep the SELECT's order.
    b.skippedFailed = int(row.integer(column));
    b.first = row.integer(BucketServerColumn + 1);
    b.last = row.integer(BucketServerColumn + 2);
    b.echoes = DecodeEchoSpread(row.blob(BucketServerColumn + 3));
    return b;
}
