#include "store/history/historyrecord.h"

#include <cmath>

HistoryRecord HistoryRecordOf(const RowOutcome &outcome, const QDateTime &now)
{
    HistoryRecord record;
    record.server = outcome.serverId;
    record.t = (outcome.time.isValid() ? outcome.time : now).toSecsSinceEpoch();
    record.socket = outcome.socket;
    if (outcome.socketMs)
        record.socketMs = *outcome.socketMs;
    // The monitor's own network was down on the way to the server: the run says nothing
    // of the server, so it is kept as a run that did not probe it, out of availability.
    if (outcome.ownOutage) {
        record.ownOutage = true;
        record.socket = SocketOutcome::NotProbed;
        record.socketMs.reset();
    } else if (outcome.pingSent) {
        record.pingStatus = outcome.pingMs ? 0 : outcome.pingStatus;
        if (outcome.pingMs)
            record.pingMs = qint64(std::llround(*outcome.pingMs));
        if (outcome.echoesSent > 1)
            record.echoes = EchoSpreadOf(outcome.echoesSent, outcome.echoRoundTripsUs);
    }
    record.failing = outcome.socketAlarm || outcome.pingAlarm;
    record.name = outcome.name;
    record.address = outcome.address;
    record.port = outcome.port;
    return record;
}
