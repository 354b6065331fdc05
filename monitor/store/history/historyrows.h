#pragma once

#include "store/history/historybucket.h"

class HistoryStatement;

// The statements that read one server's raw results or buckets over [from, to), and the
// readers of their rows: shared by the writer's roll-ups and the reader.

// Binds ?1 server, ?2 from, ?3 to.
inline constexpr char RawOfServerSql[] =
    "SELECT t, socket, socket_ms, ping_ms, ping_status FROM raw "
    "WHERE server = ?1 AND t >= ?2 AND t < ?3 ORDER BY t";

// Binds ?1 span, ?2 server, ?3 from, ?4 to.
inline constexpr char BucketsOfServerSql[] =
    "SELECT t, ok, wrong, error, timeout, skipped, pinged, lost, lost_status, "
    "s_min, s_med, s_max, p_min, p_med, p_max FROM bucket "
    "WHERE span = ?1 AND server = ?2 AND t >= ?3 AND t < ?4 ORDER BY t";

// A row of RawOfServerSql as a bucket of one result (span 0).
HistoryBucket RawRow(const HistoryStatement &row);

// A row of BucketsOfServerSql.
HistoryBucket BucketRow(const HistoryStatement &row, qint64 span);
