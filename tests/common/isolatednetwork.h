#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs an echo in a forked child inside a network namespace of its own, set up as
// asked: a host that ignores echoes, a loopback that is down, ICMP sockets allowed or
// refused. Nothing the child does reaches the test machine's own network.
struct IsolatedNetwork
{
    bool loopbackUp = true;
    bool ignoreEchoes = false;
    // net.ipv4.ping_group_range of the namespace: who may open datagram ICMP sockets.
    const char *pingGroupRange = "1 0";
    // Drops CAP_NET_RAW in the child, so no raw socket can be opened.
    bool dropRawSockets = false;
    // When not 0, a router in the namespace answers the echo request with an ICMP error
    // message of this type and code instead (the host itself must ignore echoes).
    quint8 routerErrorType = 0;
    quint8 routerErrorCode = 0;
};

struct ChildEcho
{
    qint64 returned = 0;
    bool hasResult = true; // false when the call reported a failure instead of a number
    EchoReply reply;
};

struct IsolatedRun
{
    std::optional<ChildEcho> echo;
    QString skipReason; // the namespace cannot be made here
    QString failure;    // anything else that went wrong
};

namespace isolated_detail {

inline bool writeFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto size = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(size)) == size;
    ::close(fd);
    return written;
}

inline bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

inline bool dropNetRaw()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const quint32 bit = 1u << (CAP_NET_RAW % 32);
    auto &word = data[CAP_NET_RAW / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

inline quint16 checksum(const unsigned char *data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// Waits on a raw socket for the first echo request and answers it with an ICMP error
// that quotes it, as a router on the way would. Runs in a process of its own.
[[noreturn]] inline void runRouter(int fd, quint8 type, quint8 code)
{
    for (;;) {
        unsigned char packet[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(fd, packet, sizeof packet, 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0)
            ::_exit(1);
        const size_t header = size_t(packet[0] & 0x0F) * 4;
        if (size_t(size) < header + 8 || packet[header] != 8)
            continue;
        unsigned char error[8 + 60 + 8] = {};
        error[0] = type;
        error[1] = code;
        std::memcpy(error + 8, packet, header + 8);
        const size_t errorSize = 8 + header + 8;
        const quint16 sum = htons(checksum(error, errorSize));
        std::memcpy(error + 2, &sum, 2);
        ::sendto(fd, error, errorSize, 0, reinterpret_cast<sockaddr *>(&from), fromSize);
        ::_exit(0);
    }
}

// The child's answer on the pipe: one tag byte, then the echo or a message.
enum Tag : char { TagEcho = 'E', TagSkip = 'S', TagFailure = 'F' };

[[noreturn]] inline void childReport(int fd, Tag tag, const void *data, size_t size)
{
    (void)!::write(fd, &tag, 1);
    (void)!::write(fd, data, size);
    ::_exit(0);
}

[[noreturn]] inline void childMessage(int fd, Tag tag, const std::string &text)
{
    const std::string message = text + ": " + std::strerror(errno);
    childReport(fd, tag, message.data(), message.size());
}

} // namespace isolated_detail

inline IsolatedRun RunIsolated(const IsolatedNetwork &network,
                               const std::function<ChildEcho()> &echo)
{
    using namespace isolated_detail;
    IsolatedRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        run.failure = QStringLiteral("no child process");
        return run;
    }
    if (child == 0) {
        const int out = pipeFds[1];
        ::close(pipeFds[0]);
        if (::unshare(CLONE_NEWNET) != 0)
            childMessage(out, TagSkip, "cannot make a network namespace here (unshare)");
        if (network.loopbackUp && !bringLoopbackUp())
            childMessage(out, TagFailure, "cannot bring the loopback interface up");
        if (!writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all",
                       network.ignoreEchoes ? "1\n" : "0\n"))
            childMessage(out, TagFailure, "cannot set icmp_echo_ignore_all");
        if (!writeFile("/proc/sys/net/ipv4/ping_group_range", network.pingGroupRange))
            childMessage(out, TagFailure, "cannot set ping_group_range");
        pid_t router = -1;
        if (network.routerErrorType != 0) {
            // Opened here, before the echo can go out and before raw sockets may go.
            const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0)
                childMessage(out, TagFailure, "cannot open the router's raw socket");
            router = ::fork();
            if (router == 0)
                runRouter(fd, network.routerErrorType, network.routerErrorCode);
            ::close(fd);
        }
        if (network.dropRawSockets && !dropNetRaw())
            childMessage(out, TagFailure, "cannot drop CAP_NET_RAW");
        const ChildEcho result = echo();
        if (router > 0) {
            ::kill(router, SIGKILL);
            ::waitpid(router, nullptr, 0);
        }
        childReport(out, TagEcho, &result, sizeof result);
    }

    ::close(pipeFds[1]);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd watch{pipeFds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&watch, 1, int(left)) <= 0) {
            ::kill(child, SIGKILL);
            run.failure = QStringLiteral("the child did not answer");
            break;
        }
        char buffer[512];
        const ssize_t size = ::read(pipeFds[0], buffer, sizeof buffer);
        if (size <= 0)
            break;
        received.append(buffer, size_t(size));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!run.failure.isEmpty())
        return run;

    if (received.empty()) {
        run.failure = QStringLiteral("the child ended without an answer");
        return run;
    }
    const std::string body = received.substr(1);
    switch (received[0]) {
    case TagEcho:
        if (body.size() == sizeof(ChildEcho)) {
            ChildEcho result;
            std::memcpy(static_cast<void *>(&result), body.data(), sizeof result);
            run.echo = result;
        } else {
            run.failure = QStringLiteral("a short answer from the child");
        }
        break;
    case TagSkip:
        run.skipReason = QString::fromStdString(body);
        break;
    default:
        run.failure = QString::fromStdString(body);
        break;
    }
    return run;
}
