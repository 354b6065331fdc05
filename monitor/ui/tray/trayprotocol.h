#pragma once

#include <optional>

// How the desktop hosts the notification-area icon. Qt chooses once per process, when the
// first icon is made:
// - Embedded: the icon is a small window in an XEmbed tray (icewm, trayer, older panels);
//   a click arrives as a single click, a double-click as a double-click.
// - StatusNotifier: the icon is a D-Bus StatusNotifierItem (KDE Plasma, GNOME with the
//   AppIndicator extension, XFCE, Cinnamon); the host reports a click as its activation
//   and never reports a double-click.
enum class TrayProtocol { Embedded, StatusNotifier };

// The protocol Qt uses on this desktop: StatusNotifier when a StatusNotifierWatcher with a
// registered host is on the session bus, as Qt checks it. Asked once, then remembered.
TrayProtocol DesktopTrayProtocol();

// The program has moved its icon to a status-notifier panel that came after it
// (ModuleTrayIcon): DesktopTrayProtocol() answers StatusNotifier from now on.
void SetDesktopTrayProtocolMoved();

// Whether a status-notifier watcher with a registered host is on the session bus now.
bool StatusNotifierHostRegistered();

// Forces DesktopTrayProtocol(); nullopt asks the desktop again.
void SetTrayProtocolForTesting(std::optional<TrayProtocol> protocol);
