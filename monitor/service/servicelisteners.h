#pragma once

#include "service/alarmevents.h"
#include "service/alarmwebhook.h"
#include "service/alertmanagerclient.h"
#include "service/metricsendpoint.h"
#include "service/metricsrenderer.h"
#include "service/metricsstate.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

class AlarmPolicy;
class MonitorEngine;
struct ServiceSettings;

// What serves other programs from one monitor: the metrics endpoint over the run
// results and the alarm webhook over the notices of the engine's alarm policy. The desktop and the
// headless monitor each own one. The endpoint runs on a thread of its own, so that TLS
// handshakes and request parsing never take time from task runs; only the copy of the
// figures for a new text is taken on the GUI thread.
class ServiceListeners final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceListeners)

public:
    // Listens to the engine's run results from now until destroyed; the engine must
    // outlive it.
    ServiceListeners(MonitorEngine &engine, AlarmWebhook::Log log, QObject *parent = nullptr);
    ~ServiceListeners() override;

    // Starts what the settings ask for, and sets the engine's alarm policy and its mutes
    // from the settings file; the messages of what refuses to start.
    QStringList Start(const ServiceSettings &settings);

    // Whether the server list has been read (qorvinmon_serverlist_loaded, /-/ready).
    void setServerListLoaded(bool loaded);
    // The shard of the server list this monitor probes (qorvinmon_shard_info).
    void setShard(int index, int count) { m_metrics.setShard(index, count); }

    AlarmPolicy &Alarms();

private:
    void startEndpointThread(const AlarmWebhook::Log &log);
    QString startEndpoint(const ServiceSettings &settings);

    MonitorEngine &m_engine;
    MetricsState m_metrics;
    MetricsRenderer m_renderer;
    std::atomic<bool> m_listLoaded{false}; // read by the endpoint's thread
    QThread m_endpointThread;
    MetricsEndpoint *m_endpoint = nullptr; // lives on m_endpointThread
    AlarmWebhook m_webhook;
    AlertmanagerClient m_alertmanager;
    int m_webhookListener = 0;
};
