#pragma once

// The ICMP sockets of the Linux echo: the unprivileged datagram kind first, where the
// system refuses it a raw socket (CAP_NET_RAW), set up for what an echo reads.

#include <QtGlobal>
#include <optional>

#include <sys/socket.h>
#include <sys/types.h>

namespace icmp {

enum class SocketKind { Datagram, Raw };

// One ICMP socket of one address family.
struct Channel
{
    int fd = -1;
    bool ipv6 = false;
    SocketKind kind = SocketKind::Datagram;
    quint16 identifier = 0; // a datagram socket's, chosen by the kernel at its first send
    bool identified = false;
    quint32 sent = 0;
};

// Keeps the kernel stamping received packets when they arrive, from the first call until
// the program ends; the first call returns once stamps are taken on arrival.
void keepReceiveStampsOn();

// Opens and sets up a socket of the family; none when the system refuses both kinds.
std::optional<Channel> openChannel(bool ipv6);

// Sends with a short wait when the socket's send queue is full.
ssize_t sendRequest(int fd, const unsigned char *request, size_t size, const sockaddr *to,
                    socklen_t toSize);

} // namespace icmp
