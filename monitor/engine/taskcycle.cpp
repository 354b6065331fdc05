// The task cycle: the countdown between task runs and the task run over every row.

#include "engine/echoesahead.h"
#include "engine/icmphint.h"
#include "engine/moduleping.h"
#include "engine/monitorengine.h"
#include "engine/pingstats.h"
#include "engine/whenrunidle.h"
#include "platform/routecheck.h"
#include "platform/tcpclient.h"
#include "table/celltexts.h"
#include "table/crlf.h"
#include "table/monitorscreen.h"
#include "table/numerictext.h"
#include "table/timestamp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <limits>

namespace {

QString timeOfDayText()
{
    return LongTimeText(QTime::currentTime(), QLocale::system());
}

// The serial under which a run's echo to the check address travels; rows have positive ones.
constexpr int CheckEchoSerial = -1;

// How long sending echoes ahead may hold the event loop at one row.
constexpr int SendSliceMs = 10;

// The status panel of the ping failures, and what it says while the system refuses the
// program every ICMP socket (the PingTime cells' tooltips give the fixes).
constexpr int PingPanel = 5;
QString pingsOffText()
{
    return QCoreApplication::translate("MonitorEngine", "Ping已停用:系统不允许本程序发送ICMP");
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
        m_screen.SetStartCaption(QCoreApplication::translate("MonitorEngine", "停止监控"));
        m_screen.SetTrayTip(sTips + CrLf
                            + QCoreApplication::translate("MonitorEngine", "正在监控..."));
    } else {
        m_screen.SetStartCaption(QCoreApplication::translate("MonitorEngine", "开始监控"));
        m_screen.SetPanelText(3, QCoreApplication::translate("MonitorEngine", "任务等待开始"));
        m_screen.SetCaption(MeCaption
                            + QCoreApplication::translate("MonitorEngine", "[等待开始任务]"));
        m_screen.SetTrayTip(sTips + CrLf
                            + QCoreApplication::translate("MonitorEngine", "等待开始任务..."));
    }
}

void MonitorEngine::RunTaskAtNextTick()
{
    iTimerNCount = std::numeric_limits<qint16>::max();
}

void MonitorEngine::TimerProc_Timer()
{
    // A stop and start clicked while a run lets events run restarts the timer, whose
    // tick would otherwise enter the run a second time.
    if (m_taskRunning)
        return;
    // A stopped process sees the monotonic clock move on; a suspended machine only the
    // wall clock, which the attempts' stamps also read.
    const qint64 tickMs = m_clock->monotonicMs();
    const qint64 wallMs = m_clock->now().toMSecsSinceEpoch();
    const qint64 gapMs = std::max(tickMs - m_lastTickMs, wallMs - m_lastTickWallMs);
    if (m_lastTickMs >= 0 && gapMs > sleepGapMs())
        forgetAttemptsAcrossGap();
    if (iTimerNCount < settings.iTimerN)
        countdownTick();
    else
        taskRun();
    m_lastTickMs = m_clock->monotonicMs();
    m_lastTickWallMs = m_clock->now().toMSecsSinceEpoch();
}

// Ticks come every second; a pause longer than the time-out (and than a few ticks) is
// the machine or the process stopped, not a slow server.
qint64 MonitorEngine::sleepGapMs() const
{
    return std::max<qint64>(settings.iTimeOut, 3 * TimerProc.interval());
}

void MonitorEngine::forgetAttemptsAcrossGap()
{
    for (const int serial : table.Serials()) {
        const auto position = table.PositionOf(serial);
        const auto stamp = position ? table.CellText(*position, Column::ReplyTime) : std::nullopt;
        if (!stamp || !IsPendingStamp(*stamp))
            continue;
        if (TcpClient *client = Connection(*position))
            client->Close();
        table.SetCellText(*position, Column::ReplyTime, QString());
        m_runReport.forget(serial);
    }
}

std::unordered_map<int, QString> MonitorEngine::serversWithoutRoute() const
{
    std::unordered_map<int, QString> down;
    QHash<QString, QString> byAddress; // one routing question per address
    const bool offline = SystemReportsOffline();
    RouteCheck routes;
    for (int position = 1; position <= table.RowCount(); ++position) {
        const auto address = table.CellText(position, Column::IPAddress);
        const auto id = serverId(position);
        if (!address || !id)
            continue;
        auto found = byAddress.find(*address);
        if (found == byAddress.end()) {
            QString reason = routes.noRouteReason(*address);
            if (reason.isEmpty() && !IsLoopbackAddress(*address)) {
                if (offline)
                    reason = StoredCellText(CellText::NetworkReportedDown);
                else if (m_alarms.checkFailing())
                    reason = StoredCellText(CellText::CheckAddressSilent, m_alarms.checkAddress());
            }
            found = byAddress.insert(*address, reason);
        }
        if (!found->isEmpty())
            down.emplace(*id, *address + QStringLiteral(":") + *found);
    }
    return down;
}

void MonitorEngine::countdownTick()
{
    m_screen.SetPanelText(
        4, QCoreApplication::translate("MonitorEngine", "Socket异常:%1").arg(table.iSockErrCount));
    // While no echo can be sent the panel keeps saying so instead of a count of nothing.
    if (!m_pingsOff)
        m_screen.SetPanelText(
            PingPanel,
            QCoreApplication::translate("MonitorEngine", "Ping异常:%1").arg(table.iPingErrCount));
    AddToInt16(iTimerNCount);
    const QString seconds = ShortestDecimal(settings.iTimerN - iTimerNCount);
    const QString next =
        QCoreApplication::translate("MonitorEngine", "下次开始任务:%1秒后").arg(seconds);
    m_screen.SetPanelText(3, next);
    m_screen.SetCaption(
        MeCaption
        + QCoreApplication::translate("MonitorEngine", "[ %1 秒后开始下次任务]").arg(seconds));
    m_screen.SetTrayTip(sTips + CrLf + next);
}

void MonitorEngine::taskRun()
{
    const TaskRunMark running(m_taskRunning);
    table.iPingErrCount = 0;
    table.iSockErrCount = 0;
    const QString now = timeOfDayText();
    const QString runningText =
        QCoreApplication::translate("MonitorEngine", "任务正在进行:%1").arg(now);
    m_screen.SetPanelText(3, runningText);
    m_screen.SetTrayTip(sTips + CrLf + runningText);
    m_screen.SetCaption(MeCaption
                        + QCoreApplication::translate("MonitorEngine", "[任务正在进行...]"));
    iTimerNCount = 0;
    table.iReplyCount = 0;
    m_screen.SetPanelText(
        2, QCoreApplication::translate("MonitorEngine", "SOCKET回应:0/%1").arg(table.RowCount()));

    // The run visits the servers listed now, each where it stands when its turn comes:
    // a sort while events run neither skips nor repeats a server, and rows of a reload
    // during the run wait for the next one.
    const std::vector<int> serials = table.Serials();
    m_alarms.runStarted(serversWithoutRoute());
    m_runReport.runStarted(int(serials.size()));
    EchoesAhead echoes(settings.ping.count, settings.ping.spacingMs);
    const QString check = m_alarms.checkAddress();
    if (!check.isEmpty())
        echoes.SendFor(CheckEchoSerial, check);
    size_t aheadFrom = 0; // the first server whose echo has not gone out yet
    for (size_t k = 0; k < serials.size(); ++k) {
        const auto i = table.PositionOf(serials[k]);
        if (!i)
            continue; // removed while events ran
        // A timed-out row is neither reconnected nor pinged in this run.
        if (recordTimeout(*i))
            continue;
        aheadFrom = sendEchoesAhead(echoes, serials, std::max(aheadFrom, k));
        probeRow(*i, echoes);
        if (!TimerProc.isActive()) {
            m_runReport.runFinished();
            m_alarms.runFinished();
            return; // stopped while events ran: the run is abandoned here
        }
    }
    m_screen.SetColor();
    ++table.iRound;
    if (!check.isEmpty()) {
        const EchoRun run = echoes.Take(CheckEchoSerial, check);
        m_alarms.checkAnswered(!run.roundTripsUs.isEmpty());
    }
    m_runReport.runFinished();
    m_alarms.runFinished();
}

// The servers the loop will ping get their echoes ahead of it, so that silent servers
// wait out their time-outs side by side instead of one after the other: as many as fit
// in a short slice at each row, which for all but the longest lists is every server at
// the first. A row that the time-out check will skip gets none; one that turns out
// otherwise when the loop reaches it (a reply came meanwhile, or its address changed)
// gets a fresh echo there. Returns the index of the first server not yet handled.
size_t MonitorEngine::sendEchoesAhead(EchoesAhead &echoes, const std::vector<int> &serials,
                                      size_t from)
{
    QElapsedTimer slice;
    slice.start();
    size_t k = from;
    for (; k < serials.size() && slice.elapsed() < SendSliceMs; ++k) {
        const auto position = table.PositionOf(serials[k]);
        if (!position || attemptTimedOut(*position))
            continue;
        if (const auto address = table.CellText(*position, Column::IPAddress))
            echoes.SendFor(serials[k], *address);
    }
    return k;
}

bool MonitorEngine::attemptTimedOut(int position) const
{
    const auto stamp = table.CellText(position, Column::ReplyTime);
    if (!stamp || !IsPendingStamp(*stamp))
        return false;
    const auto elapsed = TimeDiff(*stamp, NowStamp());
    if (elapsed && *elapsed > settings.iTimeOut)
        return true;
    // The client's own clock decides too: the stamp is taken a little after the connect
    // starts, and a stamp from before midnight has no difference to now at all.
    const TcpClient *client = Connection(position);
    return client && client->AttemptUnderWay() && client->AttemptAgeMs() > settings.iTimeOut;
}

bool MonitorEngine::recordTimeout(int position)
{
    if (!attemptTimedOut(position))
        return false;
    const auto serial = table.Serial(position);
    const QString timeout = QString::number(settings.iTimeOut);
    table.SetCellText(position, Column::ReplyTime,
                      StoredCellText(CellText::TimedOutAfter, timeout));
    const QString status = StoredCellText(CellText::SocketTimeout, timeout);
    recordReplyFailure(position, status, ErrorCountTip::Keep);
    if (serial)
        m_runReport.socketKnown(*serial, SocketOutcome::Timeout, status);
    if (TcpClient *client = Connection(position))
        client->Close();
    return true;
}

// An attempt that is still under way (looking the name up, connecting, waiting for the
// reply) and that the time-out check has not ended.
bool MonitorEngine::attemptInProgress(int position) const
{
    const TcpClient *client = Connection(position);
    const auto stamp = table.CellText(position, Column::ReplyTime);
    return client && stamp && IsPendingStamp(*stamp) && client->AttemptUnderWay()
           && !attemptTimedOut(position);
}

void MonitorEngine::probeRow(int position, EchoesAhead &echoes)
{
    // A run shorter than the time-out keeps an attempt under way instead of replacing it,
    // so that it ends answered or timed out; the row is still pinged.
    const bool underWay = attemptInProgress(position);
    if (const auto serial = table.Serial(position))
        m_runReport.attemptStarted(*serial, underWay);
    if (!underWay) {
        if (TcpClient *client = Connection(position)) {
            client->Close();
            const auto address = table.CellText(position, Column::IPAddress);
            const auto port = table.CellText(position, Column::Port);
            // A connect refused at once (no address, a port outside 1..65535) raises no
            // event: the row stays pending with its new stamp and the next run records it
            // as timed out.
            if (address && port)
                client->Connect(*address, NumericValue(*port));
        }
        table.SetCellText(position, Column::Status, StoredCellText(CellText::Connecting));
        table.SetCellText(position, Column::ReplyTime, NowStamp());
    }
    const auto serial = table.Serial(position);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The echo goes to the same server, wherever the events moved its row.
    if (serial)
        pingRow(*serial, echoes);
}

// The echo of the server with this serial, wherever events move its row meanwhile.
void MonitorEngine::pingRow(int serial, EchoesAhead &echoes)
{
    EchoRun run;
    std::optional<QString> address;
    std::optional<int> position;
    for (;;) {
        position = table.PositionOf(serial);
        const auto before = position ? table.CellText(*position, Column::IPAddress) : std::nullopt;
        if (!before)
            return; // the row has gone while events ran
        address = before;
        // An address text that cannot be converted is a failed echo, not a 0 ms success.
        run = echoes.Take(serial, *address);
        // Events ran while the echo was awaited: the outcome holds for the row only if its
        // address is still the one echoed.
        position = table.PositionOf(serial);
        if (position && table.CellText(*position, Column::IPAddress) == address)
            break;
    }
    recordEcho(*position, run);
    m_runReport.echoKnown(serial, run);
}

void MonitorEngine::recordEcho(int position, const EchoRun &run)
{
    const EchoReply &reply = run.reply;
    // A system that refuses every ICMP socket fails each echo the same way: the tooltip
    // says why and how to allow it. That is the program's condition, not the server's, so
    // nothing is counted against the server.
    const QString hint = PingFailureHint(reply.Status);
    table.SetCellToolTip(position, Column::PingTime, hint);
    if (!hint.isEmpty()) {
        table.SetCellText(position, Column::PingTime, EchoStatusText(reply.Status));
        if (!m_pingsOff) {
            m_pingsOff = true;
            m_screen.SetPanelText(PingPanel, pingsOffText());
        }
        return;
    }
    m_pingsOff = false;
    if (run.asked > 1) {
        recordEchoes(position, run);
        return;
    }

    PingStatistics *stats = table.Stats(position);
    const bool haveStats = stats != nullptr;
    if (reply.RoundTripTime > 10000) {
        table.SetCellText(position, Column::PingTime, EchoStatusText(reply.Status));
        table.MarkFailed(position, Column::PingErr);
        if (haveStats)
            AddToInt16(stats->iPingFail);
        AddToInt16(table.iPingErrCount);
        CheckPingState(position);
    } else {
        table.SetCellText(position, Column::PingTime,
                          QString::number(reply.RoundTripTime) + QStringLiteral(" ms"));
        table.ClearFailed(position, Column::PingErr);
        if (haveStats) {
            const qint64 k = qint64(table.iRound) - stats->iPingFail;
            if (const auto mean = NextPingAverage(stats->iPingAvg, k, reply.RoundTripTime))
                stats->iPingAvg = *mean;
        }
    }
    if (!haveStats)
        return;
    if (const auto loss = PingLossPercent(stats->iPingFail, table.iRound)) {
        const QString state = StoredCellText(
            CellText::PingSummary, QString::number(stats->iPingAvg), ShortestDecimal(*loss));
        table.SetCellText(position, Column::PingState, state);
    }
    if (const auto state = table.CellText(position, Column::PingState))
        table.SetCellToolTip(
            position, Column::PingState,
            *state + QStringLiteral("(%1/%2)").arg(stats->iPingFail).arg(table.iRound));
}
