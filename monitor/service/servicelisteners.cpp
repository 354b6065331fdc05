#include "service/servicelisteners.h"

#include "config/servicesettings.h"
#include "engine/monitorengine.h"

ServiceListeners::ServiceListeners(MonitorEngine &engine, AlarmWebhook::Log log, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_renderer(m_metrics)
    , m_endpoint(MetricsEndpoint::Body(
          [this](const MetricsEndpoint::Reply &reply) { m_renderer.render(reply); }))
    , m_webhook(log)
{
    m_endpoint.setLog(log);
    m_endpoint.setReady([this] { return m_metrics.serverListLoaded(); });
    m_alarms.AddListener([this](const AlarmEvent &event) { m_webhook.Post(event); });
    m_engine.addRunResults(&m_alarms);
    m_engine.addRunResults(&m_metrics);
}

ServiceListeners::~ServiceListeners()
{
    m_engine.removeRunResults(&m_metrics);
    m_engine.removeRunResults(&m_alarms);
}

QStringList ServiceListeners::Start(const ServiceSettings &settings)
{
    QStringList refused;
    for (const QString &message :
         {m_endpoint.start(settings), m_webhook.Start(settings.alarmWebhook)}) {
        if (!message.isEmpty())
            refused << message;
    }
    return refused;
}
