#pragma once

#include "store/csvrecords.h"
#include "store/history/historyreader.h"

#include <QIODevice>
#include <QString>
#include <limits>
#include <optional>

// The history as CSV for other tools (RFC 4180: CRLF line ends, fields with a comma, a
// quote or a line break quoted): a header line, then one line per kept result (where
// raw results are gone, one line per bucket with its medians and its start), times in
// ISO 8601 with the local offset, empty fields for what a result lacks.
inline constexpr char HistoryCsvHeader[] =
    "time,server_id,name,address,port,socket_result,socket_ms,ping_ms,ping_status";

struct HistoryCsvFilter
{
    std::optional<int> server;
    qint64 from = 0;
    qint64 to = std::numeric_limits<qint64>::max();
};

// Writes the lines of the chosen servers and times. Returns the period the lines cover
// (wider than the range where an end of it falls inside a bucket written whole), nothing
// when the device fails or a read of the file stops on an error (reader.readFailed()).
std::optional<HistoryPeriod> WriteHistoryCsv(const HistoryReader &reader,
                                             const HistoryCsvFilter &filter, QIODevice &out);
