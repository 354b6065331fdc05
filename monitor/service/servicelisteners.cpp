/*
 * Connects the engine to its outward listeners: alarm events go to both webhooks, run results to
 * the metrics, and the metrics text to an endpoint on its own thread. The constructor wires
 * everything and starts that thread; Start then applies the settings and collects refusals.
 * Requests and replies cross between the threads as queued calls.
 */
#include "service/servicelisteners.h"

#include "config/alarmsettings.h"
#include "config/servicesettings.h"
#include "engine/alarmpolicy.h"
#include "engine/monitorengine.h"

ServiceListeners::ServiceListeners(MonitorEngine &engine, AlarmWebhook::Log log, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_renderer(m_metrics)
    , m_webhook(log)
    , m_alertmanager(log)
{
    startEndpointThread(log);
    m_webhookListener = m_engine.Alarms().addListener([this](const AlarmEvent &event) {
        m_webhook.Post(event);
        m_alertmanager.Post(event);
    });
    m_alertmanager.setQuiet([this](int serverId) { return m_engine.Alarms().isQuiet(serverId); });
    m_engine.addRunResults(&m_metrics);
}

// The endpoint asks the renderer on the GUI thread for the text and gets it back on its own.
void ServiceListeners::startEndpointThread(const AlarmWebhook::Log &log)
{
    m_endpoint =
        new MetricsEndpoint(MetricsEndpoint::Body([this](const MetricsEndpoint::Reply &reply) {
            // Copied to a local so that the nested callbacks carry the pointer itself and need not
            // read the member later.
            MetricsEndpoint *endpoint = m_endpoint;
            QMetaObject::invokeMethod(
                &m_renderer,
                [this, endpoint, reply] {
                    m_renderer.render([endpoint, reply](const QByteArray &text) {
                        QMetaObject::invokeMethod(
                            endpoint, [reply, text] { reply(text); }, Qt::QueuedConnection);
                    });
                },
                Qt::QueuedConnection);
        }));
    m_endpoint->setLog(log);
    // The callbacks are set before the move and the thread's start, while nothing else can be
    // using the endpoint.
    m_endpoint->setReady([this] { return m_listLoaded.load(); });
    m_endpointThread.setObjectName(QStringLiteral("metrics endpoint"));
    m_endpoint->moveToThread(&m_endpointThread);
    // Deleted on its thread as the thread ends, with every socket it holds.
    connect(&m_endpointThread, &QThread::finished, m_endpoint, &QObject::deleteLater);
    m_endpointThread.start();
}

void ServiceListeners::setServerListLoaded(bool loaded)
{
    m_listLoaded = loaded;
    m_metrics.setServerListLoaded(loaded);
}

ServiceListeners::~ServiceListeners()
{
    // The thread must end first, since endpoint callbacks use this object's members. The engine
    // then lets go of m_metrics and the listener before they are destroyed.
    m_endpointThread.quit();
    m_endpointThread.wait();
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
    // The list is built in full before the loop, so one refusal does not keep the other listeners
    // from starting.
    for (const QString &message :
         {shortToken.isEmpty() ? startEndpoint(settings) : shortToken,
          m_webhook.Start(settings.alarmWebhook), m_alertmanager.Start(alarms.alertmanager)}) {
        if (!message.isEmpty())
            refused << message;
    }
    return refused;
}

QString ServiceListeners::startEndpoint(const ServiceSettings &settings)
{
    QString refused;
    // Blocking keeps the captured references to settings and refused valid until start() returns.
    // Calling this from the endpoint's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_endpoint, [this, &settings, &refused] { refused = m_endpoint->start(settings); },
        Qt::BlockingQueuedConnection);
    return refused;
}
