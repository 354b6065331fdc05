#include "platform/icmpsockets_linux.h"

#include <cstring>
#include <ctime>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace icmp {

namespace {

// How often the keeper checks that stamps are taken on arrival before it gives up; each
// check reads its datagram a moment after sending it.
constexpr int Checks = 50;
constexpr int ReadLaterMs = 2;
// A datagram to the loopback address arrives within microseconds; a stamp taken when it
// is read comes at least ReadLaterMs after the send.
constexpr qint64 ArrivalWithinUs = 500;

qint64 realTimeUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Whether a datagram the socket sends itself is stamped when it arrives rather than when
// it is read.
bool stampedOnArrival(int fd, const sockaddr_in &self)
{
    const char byte = 0;
    const qint64 sentUs = realTimeUs();
    if (::sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr *>(&self), sizeof self) != 1)
        return false;
    ::poll(nullptr, 0, ReadLaterMs);
    char data[8];
    alignas(cmsghdr) unsigned char control[64];
    iovec io{data, sizeof data};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    if (::recvmsg(fd, &header, MSG_DONTWAIT) < 0)
        return false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP
            && c->cmsg_len >= CMSG_LEN(sizeof(timeval))) {
            timeval at{};
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            return qint64(at.tv_sec) * 1000000 + at.tv_usec - sentUs < ArrivalWithinUs;
        }
    }
    return false;
}

// A socket that asks for receive stamps, open until the program ends. The kernel turns
// stamping on a moment after the first socket asks for it and off a moment after the last
// one is closed; in between, packets are stamped when they are read. Each task run opens
// and closes its own ICMP sockets, so without this a reply read a few milliseconds late
// seemed to have taken that long, and one read after its time-out seemed lost.
int openKeeper()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof self;
    // Without a loopback interface (a fresh network namespace) there is nothing to check
    // with; stamping still comes on a moment later.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&self), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&self), &size) == 0)
        for (int check = 0; check < Checks && !stampedOnArrival(fd, self); ++check) {
        }
    return fd;
}

} // namespace

void keepReceiveStampsOn()
{
    static const int keeper = openKeeper();
    (void)keeper;
}

} // namespace icmp
