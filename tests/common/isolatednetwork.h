#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
    // Runs the work as the ordinary user "nobody" (no supplementary groups, no
    // capabilities), as an ordinary user meets the ICMP permissions. Not with helpers,
    // which stay root's.
    bool asOrdinaryUser = false;
    // When not 0, a router in the namespace answers the echo request with an ICMP error
    // message of this type and code instead (the host itself must ignore echoes).
    quint8 routerErrorType = 0;
    quint8 routerErrorCode = 0;
    // The same for IPv6: the host ignores ICMPv6 echoes, and a router answers them
    // with an ICMPv6 error of this type and code when it is not 0.
    bool ignoreEchoes6 = false;
    quint8 router6ErrorType = 0;
    quint8 router6ErrorCode = 0;
    // When > 0, an echoer answers every IPv4 echo request itself (the host must ignore
    // echoes) after this delay, with this many copies of the reply.
    int echoerDelayMs = 0;
    int echoerCopies = 1;
    // When set, the child sees this text as /etc/hosts.
    const char *hostsFile = nullptr;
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

inline bool becomeNobody()
{
    constexpr uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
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

struct ReceivedRequest
{
    size_t size;
    size_t header; // the IP header's size
};

// The next IPv4 echo request a raw socket sees.
inline ReceivedRequest receiveEchoRequest(int fd, unsigned char (&packet)[2048], sockaddr_in &from,
                                          socklen_t &fromSize)
{
    for (;;) {
        fromSize = sizeof from;
        const ssize_t size = ::recvfrom(fd, packet, sizeof packet, 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0)
            ::_exit(1);
        const size_t header = size_t(packet[0] & 0x0F) * 4;
        if (size_t(size) >= header + 8 && packet[header] == 8)
            return {size_t(size), header};
    }
}

// Waits on a raw socket for the first echo request and answers it with an ICMP error
// that quotes it, as a router on the way would. Runs in a process of its own.
[[noreturn]] inline void runRouter(int fd, quint8 type, quint8 code)
{
    for (;;) {
        unsigned char packet[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const auto [size, header] = receiveEchoRequest(fd, packet, from, fromSize);
        unsigned char error[8 + 60 + 8] = {};
        error[0] = type;
        error[1] = code;
        std::memcpy(error + 8, packet, header + 8);
        const size_t errorSize = 8 + header + 8;
        const quint16 sum = htons(InternetChecksum(error, errorSize));
        std::memcpy(error + 2, &sum, 2);
        ::sendto(fd, error, errorSize, 0, reinterpret_cast<sockaddr *>(&from), fromSize);
        ::_exit(0);
    }
}

// The same for ICMPv6. The raw socket gives no IPv6 header, so the quoted one is built
// from the request's addresses; the kernel writes the checksum.
[[noreturn]] inline void runRouter6(int fd, quint8 type, quint8 code)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
    for (;;) {
        unsigned char packet[2048];
        alignas(cmsghdr) unsigned char control[256];
        sockaddr_in6 from{};
        iovec io{packet, sizeof packet};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(fd, &message, 0);
        if (size < 0)
            ::_exit(1);
        if (size < 8 || packet[0] != 128)
            continue;
        in6_addr to{};
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO)
                std::memcpy(&to, &reinterpret_cast<in6_pktinfo *>(CMSG_DATA(c))->ipi6_addr,
                            sizeof to);
        }
        unsigned char error[8 + 40 + 8 + 256] = {};
        error[0] = type;
        error[1] = code;
        if (type == 2) // packet too big carries the link's MTU
            error[6] = 0x05, error[7] = 0x00;
        unsigned char *quoted = error + 8;
        quoted[0] = 0x60;
        quoted[4] = quint8(size >> 8);
        quoted[5] = quint8(size);
        quoted[6] = IPPROTO_ICMPV6;
        quoted[7] = 64;
        std::memcpy(quoted + 8, &from.sin6_addr, 16);
        std::memcpy(quoted + 24, &to, 16);
        const size_t kept = std::min<size_t>(size_t(size), 256);
        std::memcpy(quoted + 40, packet, kept);
        ::sendto(fd, error, 8 + 40 + kept, 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
        ::_exit(0);
    }
}

// Answers every echo request with an echo reply of its own, late or more than once.
[[noreturn]] inline void runEchoer(int fd, int delayMs, int copies)
{
    for (;;) {
        unsigned char packet[2048];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const auto [size, header] = receiveEchoRequest(fd, packet, from, fromSize);
        unsigned char *icmp = packet + header;
        const size_t icmpSize = size - header;
        icmp[0] = 0;
        icmp[2] = icmp[3] = 0;
        const quint16 sum = htons(InternetChecksum(icmp, icmpSize));
        std::memcpy(icmp + 2, &sum, 2);
        ::poll(nullptr, 0, delayMs);
        for (int i = 0; i < copies; ++i)
            ::sendto(fd, icmp, icmpSize, 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    }
}

inline bool useHostsFile(const char *text)
{
    char path[] = "/tmp/qorvin-hosts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    const auto size = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(size)) == size;
    ::close(fd);
    const bool mounted = written && ::unshare(CLONE_NEWNS) == 0
                         && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                         && ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(path);
    return mounted;
}

// Starts a helper process on a raw socket opened now (before raw sockets may go).
template<typename Serve>
pid_t startHelper(int family, int protocol, Serve serve)
{
    const int fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return -1;
    const pid_t helper = ::fork();
    if (helper == 0)
        serve(fd);
    ::close(fd);
    return helper;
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

// What a child in a namespace of its own answered.
struct IsolatedAnswer
{
    std::optional<std::string> answer;
    QString skipReason; // the namespace cannot be made here
    QString failure;    // anything else that went wrong
};

// Runs work in a forked child inside a network namespace set up as asked; its answer
// comes back as bytes.
inline IsolatedAnswer RunInNamespace(const IsolatedNetwork &network,
                                     const std::function<std::string()> &work)
{
    using namespace isolated_detail;
    IsolatedAnswer run;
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
        if (!writeFile("/proc/sys/net/ipv6/icmp/echo_ignore_all",
                       network.ignoreEchoes6 ? "1\n" : "0\n"))
            childMessage(out, TagFailure, "cannot set the IPv6 echo_ignore_all");
        if (network.hostsFile && !useHostsFile(network.hostsFile))
            childMessage(out, TagSkip, "cannot put a hosts file of its own in place here");
        std::vector<pid_t> helpers;
        const auto started = [&](pid_t helper) {
            if (helper < 0)
                childMessage(out, TagFailure, "cannot open a helper's raw socket");
            helpers.push_back(helper);
        };
        if (network.routerErrorType != 0)
            started(startHelper(AF_INET, IPPROTO_ICMP, [&](int fd) {
                runRouter(fd, network.routerErrorType, network.routerErrorCode);
            }));
        if (network.router6ErrorType != 0)
            started(startHelper(AF_INET6, IPPROTO_ICMPV6, [&](int fd) {
                runRouter6(fd, network.router6ErrorType, network.router6ErrorCode);
            }));
        if (network.echoerDelayMs > 0)
            started(startHelper(AF_INET, IPPROTO_ICMP, [&](int fd) {
                runEchoer(fd, network.echoerDelayMs, network.echoerCopies);
            }));
        if (network.dropRawSockets && !dropNetRaw())
            childMessage(out, TagFailure, "cannot drop CAP_NET_RAW");
        if (network.asOrdinaryUser && !becomeNobody())
            childMessage(out, TagSkip, "cannot become the user nobody here");
        const std::string result = work();
        for (pid_t helper : helpers) {
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
        }
        childReport(out, TagEcho, result.data(), result.size());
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
        run.answer = body;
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

// Runs an echo in a forked child inside a network namespace set up as asked.
inline IsolatedRun RunIsolated(const IsolatedNetwork &network,
                               const std::function<ChildEcho()> &echo)
{
    const IsolatedAnswer answer = RunInNamespace(network, [&echo] {
        const ChildEcho result = echo();
        return std::string(reinterpret_cast<const char *>(&result), sizeof result);
    });
    IsolatedRun run;
    run.skipReason = answer.skipReason;
    run.failure = answer.failure;
    if (answer.answer && answer.answer->size() == sizeof(ChildEcho)) {
        ChildEcho result;
        std::memcpy(static_cast<void *>(&result), answer.answer->data(), sizeof result);
        run.echo = result;
    } else if (answer.answer) {
        run.failure = QStringLiteral("a short answer from the child");
    }
    return run;
}
