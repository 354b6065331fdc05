#pragma once

#include "config/settings.h"
#include "engine/alarmpolicy.h"
#include "engine/runreport.h"
#include "table/connectionslots.h"
#include "table/monitortable.h"

#include <QObject>
#include <QTimer>
#include <unordered_map>
#include <vector>

class EchoesAhead;
class MonitorScreen;
class TcpClient;
struct EchoRun;

// Everything the monitor does without a window: the table, one TCP client per row, the
// task timer and its counters, the socket probe's handlers and the alarm checks. It
// reaches the screen only through MonitorScreen.
//
// A client belongs to its row, not to a position: it is bound to the row's serial, and
// each of its events is handed to the position where that row stands when the event
// arrives, so a sort or a removal between connecting and replying never lets one
// server's reply grade another. A row that leaves the table takes its client along.
class MonitorEngine final : public QObject, public ConnectionSlots
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonitorEngine)

public:
    explicit MonitorEngine(MonitorScreen &screen, QObject *parent = nullptr);
    ~MonitorEngine() override;

    MonitorTable &Table() { return table; }
    const MonitorTable &Table() const { return table; }
    MonitorSettings &Settings() { return settings; }
    // The window's caption and the tray tip's first lines, which the task cycle's texts
    // are appended to.
    void SetCaptions(const QString &caption, const QString &tips);
    const QString &Caption() const { return MeCaption; }
    const QString &Tips() const { return sTips; }
    // The timer whose ticks count down to each task run; tests tick it by hand.
    QTimer &TaskTimer() { return TimerProc; }
    // Ends the countdown: the next tick starts a task run.
    void RunTaskAtNextTick();

    // Connection slots of the rows, addressed by the row's current position.
    void ReleaseConnection(int position) override;
    void CreateConnection(int position) override;
    TcpClient *Connection(int position) const;
    int LiveConnectionCount() const;

    // Task cycle.
    void CmdStart();
    void TimerProc_Timer();
    // Whether this engine's task run is in progress (on the stack below the caller).
    bool TaskRunInProgress() const { return m_taskRunning; }

    // Socket probe.
    void WskWeb_Connect(int index);
    void WskWeb_DataArrival(int index);
    void WskWeb_Error(int index, const QString &description);

    // Alarm checks after a counted failure.
    void CheckReplyState(int index);
    void CheckPingState(int index);

    // When the monitor notifies; its listeners hear every alarm the screen shows.
    AlarmPolicy &Alarms() { return m_alarms; }
    // The clock of the task cycle and the alarm policy; the system's unless a test sets one.
    void setClock(const Clock &clock);

    // Listeners of each run's row outcomes (not owned).
    void addRunResults(RunResults *listener);
    void removeRunResults(RunResults *listener);

private:
    void countdownTick();
    // A tick far later than the one before (the machine slept, the process was stopped)
    // leaves the attempts under way unjudged: they are ended, neither counted nor reported.
    void forgetAttemptsAcrossGap();
    qint64 sleepGapMs() const;
    std::unordered_map<int, QString> serversWithoutRoute() const;
    std::optional<int> serverId(int position) const;
    void taskRun();
    size_t sendEchoesAhead(EchoesAhead &echoes, const std::vector<int> &serials, size_t from);
    bool attemptTimedOut(int position) const;
    bool recordTimeout(int position);
    bool attemptInProgress(int position) const;
    void probeRow(int position, EchoesAhead &echoes);
    void pingRow(int serial, EchoesAhead &echoes);
    void recordEcho(int position, const EchoRun &run);
    void recordEchoes(int position, const EchoRun &run);
    // Whether a failure also shows the new count in the reply count's tooltip, as a wrong
    // reply does; time-outs and socket errors leave it as it was.
    enum class ErrorCountTip { Keep, Update };
    // A failed probe: the status says why, the reply failure is counted and marked, and
    // the alarm is checked.
    void recordReplyFailure(int position, const QString &status, ErrorCountTip tip);
    void checkState(int index, Column countColumn, double limit, const QString &title);
    void releaseClient(int serial);
    // Runs a handler on the current position of a row; nothing when the row has gone.
    template<typename Handler>
    void atRow(int serial, Handler handler);

    MonitorTable table;
    MonitorSettings settings;
    QString MeCaption;
    QString sTips;
    qint16 iTimerNCount = 0;
    QTimer TimerProc;
    MonitorScreen &m_screen;
    std::unordered_map<int, TcpClient *> m_connections; // by row serial
    bool m_taskRunning = false;
    bool m_pingsOff = false; // the last echo could not be sent for want of permission
    AlarmPolicy m_alarms;
    const Clock *m_clock = &Clock::system();
    qint64 m_lastTickMs = -1;    // monotonic, when the last tick's handler returned
    qint64 m_lastTickWallMs = 0; // and the wall clock then
    RunReport m_runReport{table, settings, &m_alarms};
};
