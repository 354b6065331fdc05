#pragma once

#include "table/runresults.h"

#include <QString>
#include <optional>
#include <vector>

// One result as the history file keeps it.
struct HistoryRecord
{
    int server = 0;
    qint64 t = 0; // Unix seconds
    SocketOutcome socket = SocketOutcome::NotProbed;
    std::optional<qint64> socketMs;
    std::optional<qint64> pingMs;     // answered echoes
    std::optional<qint64> pingStatus; // 0 answered, else the status; none when no echo was sent
    bool failing = false;             // an alarm of the server is raised
    QString name, address;
    int port = 0;
};

HistoryRecord HistoryRecordOf(const RowOutcome &outcome);

using HistoryBatch = std::vector<HistoryRecord>;
