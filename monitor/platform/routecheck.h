#pragma once

#include <QString>

// Asks the kernel's routing table whether this machine has a path to the address, without
// sending anything: an empty text when it has (or the text is no numeric address, which
// only the probe can judge), else the kernel's reason ("Network is unreachable").
QString NoRouteReason(const QString &address);
