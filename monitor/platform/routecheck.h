#pragma once

#include <QString>

// Asks the kernel's routing table whether this machine has a path to the address, without
// sending anything: an empty text when it has (or the text is no numeric address, which
// only the probe can judge), else the kernel's reason ("Network is unreachable").
QString NoRouteReason(const QString &address);

// Whether the system's network information (NetworkManager, through Qt) says this machine
// has no network at all; false where no such service answers.
bool SystemReportsOffline();

// Whether the address is one of this machine's own loopback addresses, which no network
// loss takes away.
bool IsLoopbackAddress(const QString &address);
