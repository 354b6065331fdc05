#include "ui/tray/trayprotocol.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariant>

namespace {

std::optional<TrayProtocol> g_protocolOverride;
bool g_moved = false;

} // namespace

bool StatusNotifierHostRegistered()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
}

TrayProtocol DesktopTrayProtocol()
{
    if (g_protocolOverride)
        return *g_protocolOverride;
    static const TrayProtocol desktop =
        StatusNotifierHostRegistered() ? TrayProtocol::StatusNotifier : TrayProtocol::Embedded;
    return g_moved ? TrayProtocol::StatusNotifier : desktop;
}

void SetDesktopTrayProtocolMoved()
{
    g_moved = true;
}

void SetTrayProtocolForTesting(std::optional<TrayProtocol> protocol)
{
    g_protocolOverride = protocol;
}
