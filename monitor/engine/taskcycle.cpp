// The task cycle: the countdown between task runs and the task run over every row.

#include "engine/icmphint.h"
#include "engine/moduleping.h"
#include "engine/monitorengine.h"
#include "engine/pingstats.h"
#include "platform/tcpclient.h"
#include "table/crlf.h"
#include "table/monitorscreen.h"
#include "table/numerictext.h"
#include "table/timestamp.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTime>

namespace {

QString timeOfDayText()
{
    return LongTimeText(QTime::currentTime(), QLocale::system());
}

} // namespace

void MonitorEngine::CmdStart()
{
    if (TimerProc.isActive())
        TimerProc.stop();
    else
        TimerProc.start();

    if (TimerProc.isActive()) {
        if (const auto count = RoundToInt16(settings.iTimerN))
            iTimerNCount = *count; // the first tick runs a task at once
        m_screen.SetStartCaption(QStringLiteral("停止监控"));
        m_screen.SetTrayTip(sTips + CrLf + QStringLiteral("正在监控..."));
    } else {
        m_screen.SetStartCaption(QStringLiteral("开始监控"));
        m_screen.SetPanelText(3, QStringLiteral("任务等待开始"));
        m_screen.SetCaption(MeCaption + QStringLiteral("[等待开始任务]"));
        m_screen.SetTrayTip(sTips + CrLf + QStringLiteral("等待开始任务..."));
    }
}

void MonitorEngine::TimerProc_Timer()
{
    // A stop and start clicked while a run lets events run restarts the timer, whose
    // tick would otherwise enter the run a second time.
    if (m_taskRunning)
        return;
    if (iTimerNCount < settings.iTimerN)
        countdownTick();
    else
        taskRun();
}

void MonitorEngine::countdownTick()
{
    m_screen.SetPanelText(4, QStringLiteral("Socket异常:%1").arg(table.iSockErrCount));
    m_screen.SetPanelText(5, QStringLiteral("Ping异常:%1").arg(table.iPingErrCount));
    AddToInt16(iTimerNCount);
    const QString seconds = ShortestDecimal(settings.iTimerN - iTimerNCount);
    m_screen.SetPanelText(3, QStringLiteral("下次开始任务:") + seconds + QStringLiteral("秒后"));
    m_screen.SetCaption(MeCaption + QStringLiteral("[ ") + seconds
                        + QStringLiteral(" 秒后开始下次任务]"));
    m_screen.SetTrayTip(sTips + CrLf + QStringLiteral("下次开始任务:") + seconds
                        + QStringLiteral("秒后"));
}

void MonitorEngine::taskRun()
{
    m_taskRunning = true;
    table.iPingErrCount = 0;
    table.iSockErrCount = 0;
    const QString now = timeOfDayText();
    m_screen.SetPanelText(3, QStringLiteral("任务正在进行:") + now);
    m_screen.SetTrayTip(sTips + CrLf + QStringLiteral("任务正在进行:") + now);
    m_screen.SetCaption(MeCaption + QStringLiteral("[任务正在进行...]"));
    iTimerNCount = 0;
    table.iReplyCount = 0;
    m_screen.SetPanelText(2, QStringLiteral("SOCKET回应:0/%1").arg(table.RowCount()));

    // The run visits the servers listed now, each where it stands when its turn comes:
    // a sort while events run neither skips nor repeats a server, and rows of a reload
    // during the run wait for the next one.
    for (const int serial : table.Serials()) {
        const auto i = table.PositionOf(serial);
        if (!i)
            continue; // removed while events ran
        // A timed-out row is neither reconnected nor pinged in this run.
        if (recordTimeout(*i))
            continue;
        probeRow(*i);
        if (!TimerProc.isActive()) {
            // Stopped while events ran: the run is abandoned here.
            m_taskRunning = false;
            return;
        }
    }
    m_screen.SetColor();
    ++table.iRound;
    m_taskRunning = false;
}

bool MonitorEngine::recordTimeout(int position)
{
    const auto stamp = table.CellText(position, Column::ReplyTime);
    if (!stamp || !stamp->contains(u':'))
        return false;
    const auto elapsed = TimeDiff(*stamp, NowStamp());
    if (!elapsed || *elapsed <= settings.iTimeOut)
        return false;
    const QString timeout = QString::number(settings.iTimeOut);
    table.SetCellText(position, Column::ReplyTime,
                      QStringLiteral("超过") + timeout + QStringLiteral("ms"));
    table.SetCellText(position, Column::Status,
                      QStringLiteral("SOCKET超时:") + timeout + QStringLiteral("ms"));
    table.CountFailure(position, Column::ReplyErr);
    table.SetCellTag(position, Column::ReplyErr, QStringLiteral("1"));
    AddToInt16(table.iSockErrCount);
    CheckReplyState(position);
    if (TcpClient *client = Connection(position))
        client->Close();
    return true;
}

void MonitorEngine::probeRow(int position)
{
    if (TcpClient *client = Connection(position)) {
        client->Close();
        const auto address = table.CellText(position, Column::IPAddress);
        const auto port = table.CellText(position, Column::Port);
        // A connect refused at once (no address, a port outside 1..65535) raises no
        // event: the row stays pending with its new stamp and the next run records it as
        // timed out.
        if (address && port)
            client->Connect(*address, NumericValue(*port));
    }
    table.SetCellText(position, Column::Status, QStringLiteral("正在尝试连接服务器"));
    table.SetCellText(position, Column::ReplyTime, NowStamp());
    const auto serial = table.Serial(position);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The echo goes to the same server, wherever the events moved its row.
    if (const auto now = serial ? table.PositionOf(*serial) : std::nullopt)
        pingRow(*now);
}

void MonitorEngine::pingRow(int position)
{
    const auto address = table.CellText(position, Column::IPAddress);
    if (!address)
        return; // the row has gone while events ran
    EchoReply reply{};
    if (!PingHost(*address, reply)) {
        // An address text that cannot be converted is a failed echo, not a 0 ms success.
        reply.Status = IpBadDestination;
        reply.RoundTripTime = NoReplyRoundTripTime;
    }

    PingStatistics *stats = table.Stats(position);
    const bool haveStats = stats != nullptr;
    if (reply.RoundTripTime > 10000) {
        table.SetCellText(position, Column::PingTime, EchoStatusText(reply.Status));
        table.CountFailure(position, Column::PingErr);
        if (haveStats)
            AddToInt16(stats->iPingFail);
        table.SetCellTag(position, Column::PingErr, QStringLiteral("1"));
        AddToInt16(table.iPingErrCount);
        CheckPingState(position);
    } else {
        table.SetCellText(position, Column::PingTime,
                          QString::number(reply.RoundTripTime) + QStringLiteral(" ms"));
        table.SetCellText(position, Column::PingErr, QStringLiteral("0"));
        table.SetCellTag(position, Column::PingErr, QStringLiteral("0"));
        if (haveStats) {
            const qint64 k = qint64(table.iRound) - stats->iPingFail;
            if (const auto mean = NextPingAverage(stats->iPingAvg, k, reply.RoundTripTime))
                stats->iPingAvg = *mean;
        }
    }
    // A system that refuses every ICMP socket fails each echo the same way: the tooltip
    // says why and how to allow it.
    table.SetCellToolTip(position, Column::PingTime, PingFailureHint(reply.Status));

    if (!haveStats)
        return;
    if (const auto loss = PingLossPercent(stats->iPingFail, table.iRound)) {
        const QString state = QStringLiteral("平均延时:%1ms  丢包率:%2%")
                                  .arg(stats->iPingAvg)
                                  .arg(ShortestDecimal(*loss));
        table.SetCellText(position, Column::PingState, state);
    }
    if (const auto state = table.CellText(position, Column::PingState))
        table.SetCellToolTip(
            position, Column::PingState,
            *state + QStringLiteral("(%1/%2)").arg(stats->iPingFail).arg(table.iRound));
}
