#include "engine/monitorengine.h"
#include "table/monitorscreen.h"
#include "table/numerictext.h"

// A count rises by one per failure and returns to 0 on success, so equality with the
// threshold fires once per series of failures.
void MonitorEngine::checkState(int index, Column countColumn, double limit, const QString &title)
{
    const auto count = table.CellText(index, countColumn);
    if (!count)
        return; // the row has gone
    if (NumericValue(*count) != limit)
        return;
    m_screen.SetColor();
    // Muted, in maintenance, behind the monitor's own broken network, or an outage whose
    // alarm is out already: the colours say it, the balloon does not.
    const auto probe =
        countColumn == Column::PingErr ? AlarmEvent::Probe::Ping : AlarmEvent::Probe::Socket;
    if (const auto id = serverId(index); id && !m_alarms.mayAlarm(*id, probe))
        return;
    const QString address = table.CellText(index, Column::IPAddress).value_or(QString());
    const QString status = table.CellText(index, Column::Status).value_or(QString());
    m_screen.ShowMsg(AlarmPolicy::ShownBalloonText(address, status), title);
}

void MonitorEngine::CheckReplyState(int index)
{
    checkState(index, Column::ReplyErr, settings.iReplyLim,
               AlarmPolicy::BalloonTitle(AlarmEvent::Probe::Socket));
}

void MonitorEngine::CheckPingState(int index)
{
    checkState(index, Column::PingErr, settings.iPingLim,
               AlarmPolicy::BalloonTitle(AlarmEvent::Probe::Ping));
}

std::optional<int> MonitorEngine::serverId(int position) const
{
    const auto id = table.CellText(position, Column::ID);
    if (!id)
        return std::nullopt;
    return int(NumericValue(*id));
}
