/*
 * Keeps run-results calls in public vectors, in order of arrival. Each start adds to both starts
 * and startRows, so one index describes the same run in both.
 */
#pragma once

#include "table/runresults.h"

#include <QDateTime>
#include <vector>

// A run-results listener that remembers every call.
class RecordingRunResults final : public RunResults
{
public:
    void runStarted(const QDateTime &start, int rows) override
    {
        starts.push_back(start);
        startRows.push_back(rows);
    }
    void rowOutcome(const RowOutcome &outcome) override { outcomes.push_back(outcome); }
    void runFinished(const QDateTime &start, double seconds, int rows) override
    {
        (void)seconds;
        (void)rows;
        // Only the start time is kept, which lets a test match it against starts.
        finishes.push_back(start);
    }

    // The outcomes of one server.
    std::vector<RowOutcome> of(int serverId) const
    {
        // Copies in arrival order; empty for a server without outcomes.
        std::vector<RowOutcome> found;
        for (const RowOutcome &outcome : outcomes)
            if (outcome.serverId == serverId)
                found.push_back(outcome);
        return found;
    }

    std::vector<QDateTime> starts;
    std::vector<int> startRows;
    std::vector<QDateTime> finishes;
    std::vector<RowOutcome> outcomes;
};
