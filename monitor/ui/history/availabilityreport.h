#pragma once

#include "store/history/historyreader.h"

#include <QString>
#include <memory>
#include <vector>

// One line of the availability report: a server and its sums over the range.
struct AvailabilityLine
{
    HistoryServer server;
    HistoryServerSums sums;
};

// What the availability report shows for a range, read in one go off the GUI thread.
struct AvailabilityReport
{
    std::vector<AvailabilityLine> lines; // worst availability first
    HistoryPeriod range;                 // the range asked for
    HistoryPeriod covered;               // wider where a bucket at an end counts whole
    std::optional<HistoryPeriod> data;   // from the first record to the last
    QString problem;                     // the file could not be read: no lines
};

// Reads the report of [from, to) from the file at `path` on its own connection, in one
// read transaction with one statement per kind of record. Safe on any thread.
std::shared_ptr<AvailabilityReport> ReadAvailabilityReport(const QString &path, qint64 from,
                                                           qint64 to);

// How an availability ranks in the report: among equal availabilities a server that
// answered wrongly still reached its service, so it ranks after one that did not answer.
std::optional<double> AvailabilityRank(const HistoryServerSums &sums);
