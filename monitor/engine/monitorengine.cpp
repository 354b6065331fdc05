/*
 * Sets up the engine and keeps the map from row serials to TCP clients. Callers name a row by
 * position, which is translated to its serial before the map is consulted; client events go the
 * other way, from serial to current position. Rows the table discards lose their client through
 * the same release path as an explicit ReleaseConnection().
 */
#include "engine/monitorengine.h"

#include "platform/tcpclient.h"
#include "table/monitorscreen.h"

MonitorEngine::MonitorEngine(MonitorScreen &screen, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
{
    TimerProc.setInterval(1000);
    connect(&TimerProc, &QTimer::timeout, this, &MonitorEngine::TimerProc_Timer);
    connect(&table, &MonitorTable::rowDiscarded, this, &MonitorEngine::releaseClient);
    m_alarms.setBalloon(
        [this](const QString &text, const QString &title) { m_screen.ShowMsg(text, title); });
}

void MonitorEngine::setClock(const Clock &clock)
{
    // Only the address is kept, so the clock must outlive its use by the engine.
    m_clock = &clock;
    m_alarms.setClock(clock);
}

MonitorEngine::~MonitorEngine()
{
    for (const auto &[serial, client] : m_connections)
        delete client;
}

void MonitorEngine::ReleaseConnection(int position)
{
    if (const auto serial = table.Serial(position))
        releaseClient(*serial);
}

void MonitorEngine::releaseClient(int serial)
{
    const auto found = m_connections.find(serial);
    if (found == m_connections.end())
        return;
    TcpClient *client = found->second;
    // Out of the map and disconnected before Close(), so that nothing the closing emits can reach
    // the engine's handlers or find this client again.
    m_connections.erase(found);
    client->disconnect(this);
    client->Close();
    // A handler of this client may be on the stack (a reload clicked while its events
    // run), so it is deleted once control is back in the event loop.
    client->deleteLater();
}

template<typename Handler>
void MonitorEngine::atRow(int serial, Handler handler)
{
    if (const auto position = table.PositionOf(serial))
        handler(*position);
}

void MonitorEngine::CreateConnection(int position)
{
    const auto serial = table.Serial(position);
    if (!serial)
        return;
    if (m_connections.count(*serial))
        return; // the row keeps its instance
    auto *client = new TcpClient(this);
    m_connections.emplace(*serial, client);
    // The serial is captured, not the position: if the row moves from 2 to 5 before a reply,
    // atRow() passes 5, and if it is gone the event is dropped.
    const int s = *serial;
    connect(client, &TcpClient::Connected, this,
            [this, s] { atRow(s, [this](int at) { WskWeb_Connect(at); }); });
    connect(client, &TcpClient::DataArrival, this,
            [this, s] { atRow(s, [this](int at) { WskWeb_DataArrival(at); }); });
    connect(client, &TcpClient::Error, this, [this, s](const QString &description) {
        atRow(s, [this, &description](int at) { WskWeb_Error(at, description); });
    });
}

void MonitorEngine::SetCaptions(const QString &caption, const QString &tips)
{
    MeCaption = caption;
    sTips = tips;
}

// Null both for a position without a serial and for a row that has no client at the moment.
TcpClient *MonitorEngine::Connection(int position) const
{
    const auto serial = table.Serial(position);
    if (!serial)
        return nullptr;
    const auto found = m_connections.find(*serial);
    return found == m_connections.end() ? nullptr : found->second;
}

void MonitorEngine::addRunResults(RunResults *listener)
{
    m_runReport.addListener(listener);
}

void MonitorEngine::removeRunResults(RunResults *listener)
{
    m_runReport.removeListener(listener);
}

int MonitorEngine::LiveConnectionCount() const
{
    return int(m_connections.size());
}
