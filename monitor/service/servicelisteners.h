#pragma once

#include "service/alarmevents.h"
#include "service/alarmwebhook.h"
#include "service/alertmanagerclient.h"
#include "service/metricsendpoint.h"
#include "service/metricsrenderer.h"
#include "service/metricsstate.h"

#include <QObject>
#include <QStringList>

class AlarmPolicy;
class MonitorEngine;
struct ServiceSettings;

// What serves other programs from one monitor: the metrics endpoint over the run
// results and the alarm webhook over the notices of the engine's alarm policy. The desktop and the
// headless monitor each own one.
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
    void setServerListLoaded(bool loaded) { m_metrics.setServerListLoaded(loaded); }
    // The shard of the server list this monitor probes (qorvinmon_shard_info).
    void setShard(int index, int count) { m_metrics.setShard(index, count); }

    AlarmPolicy &Alarms();
    const MetricsEndpoint &Endpoint() const { return m_endpoint; }

private:
    MonitorEngine &m_engine;
    MetricsState m_metrics;
    MetricsRenderer m_renderer;
    MetricsEndpoint m_endpoint;
    AlarmWebhook m_webhook;
    AlertmanagerClient m_alertmanager;
    int m_webhookListener = 0;
};
