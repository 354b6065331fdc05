/*
 * Runs the engine with this object as its screen and turns what it reports into lines on standard
 * error. Start reads the settings, settles the shard, starts the services and enters
 * tryServerList, which calls loadServerList and, after a failure, arms a single-shot timer to try
 * again later. Success starts the engine's task timer; too much waiting emits gaveUp. Stop ends
 * both timers and drops the history before the database closes.
 */
#include "app/headlessmonitor.h"

#include "config/moduleini.h"
#include "config/privatesettingsfile.h"
#include "config/servicesettings.h"
#include "config/settings.h"
#include "engine/historyrecording.h"
#include "platform/apppath.h"
#include "store/dbstate.h"
#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "version.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int DatabasePanel = 1;

void logLine(const QString &line)
{
    QTextStream(stderr) << line << Qt::endl;
}

// A text as one quoted field of a log line: quotes, backslashes and line breaks escaped.
QString quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += u'"';
    for (const QChar c : text) {
        // The backslash goes in first and the last branch then appends the character itself, so
        // a"b becomes "a\"b". A line break becomes two visible characters, which keeps a record on
        // one line.
        if (c == u'"' || c == u'\\')
            result += u'\\';
        if (c == u'\n')
            result += QStringLiteral("\\n");
        else if (c == u'\r')
            result += QStringLiteral("\\r");
        else
            result += c;
    }
    result += u'"';
    return result;
}

} // namespace

HeadlessMonitor::HeadlessMonitor(QObject *parent)
    : HeadlessMonitor(OpenRetry(), parent)
{}

HeadlessMonitor::HeadlessMonitor(OpenRetry retry, QObject *parent)
    : QObject(parent)
    , m_engine(*this)
    , m_services(m_engine, logLine)
    , m_retry(retry)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &HeadlessMonitor::tryServerList);
    m_engine.Alarms().addListener([](const AlarmEvent &event) { logLine(AlarmLine(event)); });
}

HeadlessMonitor::~HeadlessMonitor()
{
    // After a stop signal RunHeadless has already called Stop, so Stop has to bear a second call.
    Stop();
}

QString HeadlessMonitor::AlarmLine(const AlarmEvent &event)
{
    const RowOutcome &o = event.outcome;
    // A link notice concerns the monitor rather than one server, so its line has no id, name,
    // address, port or failures.
    if (AlarmEvents::IsLinkNotice(event))
        return QStringLiteral("%1 %2 monitor status=%3")
            .arg(AlarmEvents::LocalTimeText(o.time),
                 QLatin1StringView(AlarmEvents::KindName(event.kind)),
                 quoted(AlarmEvents::WhatFailed(event)));
    const bool socket = event.probe == AlarmEvent::Probe::Socket;
    // One arg call with all the texts fills the markers in a single pass, so a %5 inside a
    // server's name stays as it is; chained calls would replace it.
    QString line = QStringLiteral("%1 %2 %3 id=%4 name=%5 address=%6 port=%7 failures=%8 status=%9")
                       .arg(AlarmEvents::LocalTimeText(o.time),
                            QLatin1StringView(AlarmEvents::KindName(event.kind)),
                            QLatin1StringView(AlarmEvents::ProbeName(event.probe)),
                            QString::number(o.serverId), quoted(o.name), quoted(o.address),
                            QString::number(o.port),
                            QString::number(socket ? o.replyErrCount : o.pingErrCount),
                            quoted(AlarmEvents::WhatFailed(event)));
    if (event.kind == AlarmEvent::Kind::Reminder)
        line += QStringLiteral(" down_for=%1s").arg(event.downForMs / 1000);
    return line;
}

QString HeadlessMonitor::ShardRefusedText(const QString &given)
{
    return QCoreApplication::translate("Headless", "分片无效：%1（应为 K/N，1 ≤ K ≤ N ≤ %2）")
        .arg(given)
        .arg(MaxShardCount);
}

void HeadlessMonitor::Start()
{
    SetIniBaseName(QStringLiteral("VivUrireConfig"));
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    ReadMonitorSettings(m_engine.Settings());
    m_engine.SetCaptions(QStringLiteral("qorvinmon ") + QorvinVersionText(), QString());
    const ServiceSettings services = ReadServiceSettings();
    // A shard from setShard wins over the setting. With neither, m_shard stays empty and a default
    // ServerShard applies.
    if (!m_shard && !services.metricsShard.isEmpty()) {
        m_shard = ParseServerShard(services.metricsShard);
        if (!m_shard) {
            logLine(ShardRefusedText(QStringLiteral("[METRICS] SHARD=") + services.metricsShard));
            // RunHeadless calls Start before exec, and QCoreApplication::exit does nothing without
            // a running event loop, so the exit waits for the loop's first turn.
            QTimer::singleShot(0, [] { QCoreApplication::exit(2); });
            return;
        }
    }
    const ServerShard shard = m_shard.value_or(ServerShard{});
    // Told before Start, so the services begin with the list marked as unread.
    m_services.setServerListLoaded(false);
    m_services.setShard(shard.index, shard.count);
    for (const QString &refused : m_services.Start(services))
        logLine(refused);
    bool notPrivate = false;
    if (const QString privacy = KeepSettingsFilePrivate(GetIniPath(), services, notPrivate);
        !privacy.isEmpty())
        logLine(privacy);
    m_retryDelayMs = m_retry.firstDelayMs;
    m_waitedMs = 0;
    tryServerList();
}

// Opens the database and loads the monitored servers; false, with the database closed,
// when either fails.
bool HeadlessMonitor::loadServerList()
{
    ModuleDB::OpenDB(*this);
    if (ModuleDB::Conn.State() != DbState::Open)
        return false;
    // Made anew for each attempt that opens the database and dropped again if the load fails, so
    // its connections never pile up over the retries.
    m_history = std::make_unique<HistoryRecording>(m_engine);
    connect(m_history.get(), &HistoryRecording::problemFound, this, logLine);
    connect(m_history.get(), &HistoryRecording::problemCleared, this, [this] {
        logLine(QCoreApplication::translate("Headless", "历史记录已恢复写入：%1")
                    .arg(m_history->Path()));
    });
    LoadServerList(m_engine.Table(), m_engine,
                   SelectMonitoredServers(m_shard.value_or(ServerShard{})));
    m_engine.Table().iReplyCount = 0;
    // An open record set is what counts as a loaded list; the number of rows is not checked here.
    if (ModuleDB::Rs.State() == DbState::Open)
        return true;
    m_history.reset();
    ModuleDB::CloseDB();
    return false;
}

void HeadlessMonitor::tryServerList()
{
    if (loadServerList()) {
        if (m_waitedMs > 0)
            logLine(QCoreApplication::translate("Headless", "数据库：服务器列表已载入 %1")
                        .arg(ModuleDB::sDBPath));
        m_listLoaded = true;
        m_services.setServerListLoaded(true);
        emit serverListLoaded();
        // CmdStart works as a toggle: Stop calls it to end a running timer. Without this check, a
        // timer already running would be stopped here.
        if (!m_engine.TaskTimer().isActive())
            m_engine.CmdStart();
        return;
    }
    // m_waitedMs sums the delays as they are armed, not the time the attempts take. With the
    // defaults the delays are 1, 2, 4, 8, 8 and so on seconds, the sums 1, 3, 7, 15, 23 up to 119;
    // that is below 120, so one more retry is armed, and its failure gives up at 127.
    if (m_waitedMs >= m_retry.giveUpAfterMs) {
        logLine(
            QCoreApplication::translate("Headless", "数据库：%1 秒内无法读取服务器列表，退出 %2")
                .arg(m_waitedMs / 1000)
                .arg(ModuleDB::sDBPath));
        emit gaveUp();
        return;
    }
    if (m_waitedMs == 0)
        logLine(QCoreApplication::translate(
                    "Headless", "数据库：无法读取服务器列表（被其他程序锁定？），%1 秒内重试 %2")
                    .arg(m_retry.giveUpAfterMs / 1000)
                    .arg(ModuleDB::sDBPath));
    m_retryTimer.start(m_retryDelayMs);
    m_waitedMs += m_retryDelayMs;
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_retry.maxDelayMs);
}

void HeadlessMonitor::Stop()
{
    // Goes first so that no pending retry can open the database again after it is closed.
    m_retryTimer.stop();
    if (m_engine.TaskTimer().isActive())
        m_engine.CmdStart();
    m_history.reset();
    ModuleDB::CloseDB();
}

void HeadlessMonitor::SetPanelText(int panel, const QString &text)
{
    // The database's state is the one panel text worth a line: without the database
    // nothing is monitored. Retries say the same again: a line only when it changes.
    if (panel != DatabasePanel || text == m_databaseText)
        return;
    m_databaseText = text;
    logLine(text + u' ' + ModuleDB::sDBPath);
}
