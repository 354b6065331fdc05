/*
 * Tries to open an ICMP socket for an address family, and lets a test skip itself where that is
 * refused.
 */
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Echoes need one of the two ICMP socket kinds: an unprivileged datagram socket or, for
// root, a raw socket.
inline bool icmpSocketsAllowed(int family = AF_INET)
{
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    // The raw kind is tried only when the datagram kind is refused; nothing is sent.
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// GTEST_SKIP returns from the function it stands in, so use this in the test body or SetUp, before
// the first echo; in a helper it would end only the helper.
#define SKIP_WITHOUT_ICMP_SOCKETS()                                                                \
    if (!icmpSocketsAllowed())                                                                     \
    GTEST_SKIP() << "neither a datagram nor a raw ICMP socket is allowed here, so no echo "        \
                    "can be sent"

#define SKIP_WITHOUT_ICMPV6_SOCKETS()                                                              \
    if (!icmpSocketsAllowed(AF_INET6))                                                             \
    GTEST_SKIP() << "neither a datagram nor a raw ICMPv6 socket is allowed here, so no IPv6 "      \
                    "echo can be sent"
