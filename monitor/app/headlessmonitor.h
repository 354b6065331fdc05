#pragma once

#include "engine/monitorengine.h"
#include "service/servicelisteners.h"
#include "store/servershard.h"
#include "table/monitorscreen.h"

#include <QObject>
#include <QTimer>
#include <memory>

class HistoryRecording;

// The monitor without a display: the same engine over the program folder's server
// database and settings, monitoring from the start. The screen it reports to has no
// window, tray, sound or balloon: the database state and each alarm and recovery are
// one line on standard error; every run's results go to the history file, whose problems
// are one line on standard error each; the metrics endpoint serves and the alarm webhook is called
// when the settings ask.
class HeadlessMonitor final : public QObject, public MonitorScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeadlessMonitor)

public:
    // How long a server list that cannot be read (another program holds it write-locked,
    // an import is under way) is tried again before the monitor gives up: the first retry
    // after firstDelayMs, each delay doubling up to maxDelayMs, none after giveUpAfterMs.
    struct OpenRetry
    {
        int firstDelayMs = 1000;
        int maxDelayMs = 8000;
        int giveUpAfterMs = 120000;
    };

    explicit HeadlessMonitor(QObject *parent = nullptr);
    HeadlessMonitor(OpenRetry retry, QObject *parent = nullptr);
    ~HeadlessMonitor() override;

    MonitorEngine &Engine() { return m_engine; }
    // The shard given on the command line; without one, [METRICS] SHARD= decides.
    void setShard(const ServerShard &shard) { m_shard = shard; }

    // Starts the metrics endpoint and the webhook when configured, then opens the database
    // and loads the monitored servers, trying again while it cannot; once loaded, starts
    // the history and the task timer.
    void Start();
    // Whether the server list is loaded and monitored; false until then and after giving up.
    bool isServerListLoaded() const { return m_listLoaded; }
    // Stops the timer (a task run in progress is abandoned at its next row), writes the
    // results collected so far to the history file and closes the database.
    void Stop();

    // MonitorScreen
    void SetPanelText(int panel, const QString &text) override;
    void SetCaption(const QString &) override {}
    void SetTrayTip(const QString &) override {}
    void SetStartCaption(const QString &) override {}
    void ShowMsg(const QString &, const QString &) override {}
    void SetColor() override {}

    // "TIME alarm|recovery socket|ping id=… name="…" address=… port=… failures=… status="…"".
    static QString AlarmLine(const AlarmEvent &event);
    // The line of a shard that is not "K/N".
    static QString ShardRefusedText(const QString &given);

signals:
    // The server list was loaded and monitoring began.
    void serverListLoaded();
    // The list could not be loaded within the retry time: nothing is monitored.
    void gaveUp();

private:
    bool loadServerList();
    void tryServerList();
    MonitorEngine m_engine;
    ServiceListeners m_services;
    std::unique_ptr<HistoryRecording> m_history;
    std::optional<ServerShard> m_shard;
    OpenRetry m_retry;
    QTimer m_retryTimer;
    int m_retryDelayMs = 0;
    int m_waitedMs = 0;
    bool m_listLoaded = false;
    QString m_databaseText; // the database state last logged
};
