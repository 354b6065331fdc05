/*
 * Builds the availability report: it reads the servers and their sums from the history file, joins
 * the two by ID and sorts the lines worst first. A failed open or read still returns a report,
 * with `problem` set and no lines, so a caller tests `problem` rather than the pointer.
 */
#include "ui/history/availabilityreport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

std::optional<double> AvailabilityRank(const HistoryServerSums &sums)
{
    auto rank = sums.summary.availability();
    // Only a tie-breaker: 20 wrong answers in 100 runs add 0.0002. The check on runs avoids a
    // division by zero.
    if (rank && sums.summary.runs > 0)
        *rank += 1e-3 * sums.total.wrong / sums.summary.runs;
    return rank;
}

std::shared_ptr<AvailabilityReport> ReadAvailabilityReport(const QString &path, qint64 from,
                                                           qint64 to)
{
    auto report = std::make_shared<AvailabilityReport>();
    report->range = report->covered = {from, to};
    HistoryReader reader;
    if (!reader.open(path)) {
        report->problem = QCoreApplication::translate("History", "无法读取历史记录文件 %1：%2")
                              .arg(path, reader.error());
        return report;
    }
    // Held to the end of the function, so the server list and the sums come from the same state of
    // the file.
    const HistoryReader::Snapshot snapshot(reader);
    std::vector<HistoryServer> servers = reader.servers();
    HistorySums sums = reader.coarseOfAll(from, to);
    if (reader.readFailed()) {
        // A damaged part of the file: sums without it would be wrong, so none are shown.
        report->problem = QCoreApplication::translate("History", "无法读取历史记录文件 %1：%2")
                              .arg(path, reader.error());
        return report;
    }
    report->covered = sums.period;
    auto server = servers.begin(); // both by ID
    for (HistoryServerSums &sum : sums.servers) {
        // Both lists ascend by ID, so each search resumes where the last one stopped.
        server = std::lower_bound(server, servers.end(), sum.server,
                                  [](const HistoryServer &s, int id) { return s.id < id; });
        if (server == servers.end() || server->id != sum.server)
            continue; // deleted meanwhile
        if (sum.summary.data)
            report->data =
                report->data ? report->data->joined(*sum.summary.data) : *sum.summary.data;
        // Moves `sum` away, so its data period has to be joined above first.
        report->lines.push_back({*server, std::move(sum)});
    }
    // A server without an availability counts as 1e18 and goes last; equal ranks stay in ID order.
    std::stable_sort(report->lines.begin(), report->lines.end(), [](const auto &a, const auto &b) {
        return AvailabilityRank(a.sums).value_or(1e18) < AvailabilityRank(b.sums).value_or(1e18);
    });
    return report;
}
