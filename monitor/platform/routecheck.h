#pragma once

#include <QString>

// Asks the kernel's routing table whether this machine has a path to an address, without
// sending anything. One datagram socket per address family serves every question, which
// costs a tenth of a socket per address over a long list.
class RouteCheck final
{
public:
    RouteCheck() = default;
    RouteCheck(const RouteCheck &) = delete;
    RouteCheck &operator=(const RouteCheck &) = delete;
    ~RouteCheck();

    // An empty text when there is a path (or the text is no numeric address, which only
    // the probe can judge), else the kernel's reason ("Network is unreachable").
    QString noRouteReason(const QString &address);

private:
    int m_v4 = -1;
    int m_v6 = -1;
};

// The same question once.
QString NoRouteReason(const QString &address);

// Whether the system's network information (NetworkManager, through Qt) says this machine
// has no network at all; false where no such service answers.
bool SystemReportsOffline();

// Whether the address is one of this machine's own loopback addresses, which no network
// loss takes away.
bool IsLoopbackAddress(const QString &address);
