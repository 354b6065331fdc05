#pragma once

#include "engine/monitorengine.h"
#include "service/servicelisteners.h"
#include "store/servershard.h"
#include "table/monitorscreen.h"

#include <QObject>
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
    explicit HeadlessMonitor(QObject *parent = nullptr);
    ~HeadlessMonitor() override;

    MonitorEngine &Engine() { return m_engine; }
    // The shard given on the command line; without one, [METRICS] SHARD= decides.
    void setShard(const ServerShard &shard) { m_shard = shard; }

    // Opens the database, loads the monitored servers, starts the history, the metrics
    // endpoint and the webhook when configured and starts the task timer.
    void Start();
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

private:
    MonitorEngine m_engine;
    ServiceListeners m_services;
    std::unique_ptr<HistoryRecording> m_history;
    std::optional<ServerShard> m_shard;
};
