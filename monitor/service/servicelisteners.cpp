#include "service/servicelisteners.h"

#include "config/alarmsettings.h"
#include "config/servicesettings.h"
#include "engine/alarmpolicy.h"
#include "engine/monitorengine.h"

ServiceListeners::ServiceListeners(MonitorEngine &engine, AlarmWebhook::Log log, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_renderer(m_metrics)
    , m_endpoint(MetricsEndpoint::Body(
          [this](const MetricsEndpoint::Reply &reply) { m_renderer.render(reply); }))
    , m_webhook(log)
    , m_alertmanager(log)
{
    m_endpoint.setLog(log);
    m_endpoint.setReady([this] { return m_metrics.serverListLoaded(); });
    m_webhookListener = m_engine.Alarms().addListener([this](const AlarmEvent &event) {
        m_webhook.Post(event);
        m_alertmanager.Post(event);
    });
    m_alertmanager.setQuiet([this](int serverId) { return m_engine.Alarms().isQuiet(serverId); });
    m_engine.addRunResults(&m_metrics);
}

ServiceListeners::~ServiceListeners()
{
    m_engine.removeRunResults(&m_metrics);
    m_engine.Alarms().removeListener(m_webhookListener);
}

AlarmPolicy &ServiceListeners::Alarms()
{
    return m_engine.Alarms();
}

QStringList ServiceListeners::Start(const ServiceSettings &settings)
{
    const AlarmSettings alarms = ReadAlarmSettings();
    m_engine.Alarms().configure(alarms);
    m_engine.Alarms().mutes().load();
    QStringList refused = alarms.refused;
    // A short token is refused before the endpoint could serve with it.
    const QString shortToken = ShortTokenRefusal(settings);
    for (const QString &message :
         {shortToken.isEmpty() ? m_endpoint.start(settings) : shortToken,
          m_webhook.Start(settings.alarmWebhook), m_alertmanager.Start(alarms.alertmanager)}) {
        if (!message.isEmpty())
            refused << message;
    }
    return refused;
}
