#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Echoes need one of the two ICMP socket kinds: an unprivileged datagram socket or, for
// root, a raw socket.
inline bool icmpSocketsAllowed()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

#define SKIP_WITHOUT_ICMP_SOCKETS()                                                                \
    if (!icmpSocketsAllowed())                                                                     \
    GTEST_SKIP() << "neither a datagram nor a raw ICMP socket is allowed here, so no echo "        \
                    "can be sent"
