#include "engine/monitorengine.h"

#include "platform/tcpclient.h"

MonitorEngine::MonitorEngine(MonitorScreen &screen, QObject *parent)
    : QObject(parent)
    , sWskState(FillWskStateNames())
    , m_screen(screen)
{
    TimerProc.setInterval(1000);
    connect(&TimerProc, &QTimer::timeout, this, &MonitorEngine::TimerProc_Timer);
}

MonitorEngine::~MonitorEngine()
{
    for (TcpClient *client : m_connections)
        delete client;
}

void MonitorEngine::ReleaseConnection(int position)
{
    if (position < 1 || size_t(position) >= m_connections.size())
        return;
    TcpClient *client = m_connections[size_t(position)];
    if (!client)
        return;
    m_connections[size_t(position)] = nullptr;
    client->disconnect(this);
    client->Close();
    // A handler of this client may be on the stack (a reload clicked while its events
    // run), so it is deleted once control is back in the event loop.
    client->deleteLater();
}

void MonitorEngine::CreateConnection(int position)
{
    if (position < 1)
        return;
    if (size_t(position) >= m_connections.size())
        m_connections.resize(size_t(position) + 1, nullptr);
    if (m_connections[size_t(position)])
        return; // an instance of that number is reused
    auto *client = new TcpClient(this);
    m_connections[size_t(position)] = client;
    connect(client, &TcpClient::Connected, this, [this, position] { WskWeb_Connect(position); });
    connect(client, &TcpClient::DataArrival, this,
            [this, position] { WskWeb_DataArrival(position); });
    connect(client, &TcpClient::Error, this,
            [this, position](const QString &description) { WskWeb_Error(position, description); });
}

TcpClient *MonitorEngine::Connection(int position) const
{
    if (position < 1 || size_t(position) >= m_connections.size())
        return nullptr;
    return m_connections[size_t(position)];
}

int MonitorEngine::LiveConnectionCount() const
{
    int count = 0;
    for (const TcpClient *client : m_connections)
        count += client ? 1 : 0;
    return count;
}
