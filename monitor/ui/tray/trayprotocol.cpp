/*
 * Finds out over the session bus how the desktop hosts tray icons and remembers the answer for the
 * process, unless an override is set.
 */
#include "ui/tray/trayprotocol.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QVariant>

namespace {

std::optional<TrayProtocol> g_protocolOverride;

bool statusNotifierHostRegistered()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

TrayProtocol DesktopTrayProtocol()
{
    if (g_protocolOverride)
        return *g_protocolOverride;
    // Initialised by the first call without an override; calls under an override return earlier
    // and leave the bus alone.
    static const TrayProtocol desktop =
        statusNotifierHostRegistered() ? TrayProtocol::StatusNotifier : TrayProtocol::Embedded;
    return desktop;
}

void SetTrayProtocolForTesting(std::optional<TrayProtocol> protocol)
{
    g_protocolOverride = protocol;
}
