#pragma once

#include "store/history/echospread.h"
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
    // A run that sent several echoes: their counts and spread (pingMs is their median).
    std::optional<EchoSpread> echoes;
    bool failing = false; // an alarm of the server is raised
    // A run that skipped the server because its previous run failed (NotProbed only): the
    // writer sets it from the results before, availability counts it as failed.
    bool afterFailure = false;
    // Kept as NotProbed: the monitor's own network had no path to the server. Never a
    // failure of the server, whatever came before.
    bool ownOutage = false;
    QString name, address;
    int port = 0;
};

// `now` stands for the time of an outcome that carries none.
HistoryRecord HistoryRecordOf(const RowOutcome &outcome, const QDateTime &now);

using HistoryBatch = std::vector<HistoryRecord>;
