#pragma once

#include "store/history/historybucket.h"

class HistoryStatement;

// The statements that read raw results or buckets over [from, to), of one server or of
// all, and the readers of their rows: shared by the writer's roll-ups and the reader.
// Results are found through the writes (runs) whose times reach into the range, then by
// server within each: one look-up per write, however many servers the file holds.

// Binds ?1 server, ?2 from, ?3 to. In time order, results of one time in the order
// they were written.
inline constexpr char RawOfServerSql[] =
    "SELECT r.t, r.socket, r.socket_ms, r.ping_ms, r.ping_status, r.after_failure, r.server, "
    "r.echoes FROM run u CROSS JOIN raw r ON r.run = u.id AND r.server = ?1 "
    "WHERE u.t_max >= ?2 AND u.t_min < ?3 AND r.t >= ?2 AND r.t < ?3 "
    "ORDER BY r.t, r.run, r.seq";

// Binds ?2 from, ?3 to; every server, in no particular order.
inline constexpr char RawOfAllSql[] =
    "SELECT r.t, r.socket, r.socket_ms, r.ping_ms, r.ping_status, r.after_failure, r.server, "
    "r.echoes FROM run u CROSS JOIN raw r ON r.run = u.id "
    "WHERE u.t_max >= ?2 AND u.t_min < ?3 AND r.t >= ?2 AND r.t < ?3";

// Binds ?1 span, ?2 server, ?3 from (a start of a bucket of that span), ?4 to: one
// look-up per bucket start, in time order.
inline constexpr char BucketsOfServerSql[] =
    "WITH RECURSIVE s(t) AS (SELECT ?3 WHERE ?3 < ?4 "
    "UNION ALL SELECT t + ?1 FROM s WHERE t + ?1 < ?4) "
    "SELECT b.t, ok, wrong, error, timeout, skipped, pinged, lost, lost_status, "
    "s_min, s_med, s_max, p_min, p_med, p_max, skipped_failed, b.server, t_first, t_last, "
    "b.echoes "
    "FROM s CROSS JOIN bucket b ON b.span = ?1 AND b.t = s.t AND b.server = ?2 ORDER BY b.t";

// Binds ?1 span, ?3 from, ?4 to; every server, in order of start.
inline constexpr char BucketsOfAllSql[] =
    "SELECT t, ok, wrong, error, timeout, skipped, pinged, lost, lost_status, "
    "s_min, s_med, s_max, p_min, p_med, p_max, skipped_failed, server, t_first, t_last, "
    "echoes "
    "FROM bucket WHERE span = ?1 AND t >= ?3 AND t < ?4";

// A row of the raw statements as a bucket of one result (span 0).
HistoryBucket RawRow(const HistoryStatement &row);
// The server of a row of any of these statements.
int RowServer(const HistoryStatement &row, bool raw);

// A row of the bucket statements.
HistoryBucket BucketRow(const HistoryStatement &row, qint64 span);
