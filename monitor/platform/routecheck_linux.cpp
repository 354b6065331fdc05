#include "platform/routecheck.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RouteCheck::~RouteCheck()
{
    for (const int fd : {m_v4, m_v6})
        if (fd >= 0)
            ::close(fd);
}

QString NoRouteReason(const QString &address)
{
    return RouteCheck().noRouteReason(address);
}

QString RouteCheck::noRouteReason(const QString &address)
{
    QHostAddress host;
    if (!host.setAddress(address.trimmed()))
        return {};
    sockaddr_storage target{};
    socklen_t length = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&target);
        in->sin_family = AF_INET;
        in->sin_port = htons(9);
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&target);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(9);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(in6->sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        in6->sin6_scope_id = host.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    }
    // Connecting a datagram socket only chooses the route; no packet leaves. A datagram
    // socket may be connected again and again; each question starts unconnected, so the
    // source address of the last answer does not bend the next one.
    int &fd = target.ss_family == AF_INET ? m_v4 : m_v6;
    if (fd < 0)
        fd = ::socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    ::connect(fd, &unspecified, sizeof unspecified);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&target), length);
    const int error = errno;
    if (result == 0 || (error != ENETUNREACH && error != EHOSTUNREACH))
        return {};
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SystemReportsOffline()
{
    // Loaded once; without a backend there is nothing to ask.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *information = loaded ? QNetworkInformation::instance() : nullptr;
    return information
           && information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

bool IsLoopbackAddress(const QString &address)
{
    QHostAddress host;
    return address.trimmed().compare(u"localhost", Qt::CaseInsensitive) == 0
           || (host.setAddress(address.trimmed()) && host.isLoopback());
}
