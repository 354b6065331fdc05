// qorvin_netnsrun [options] -- PROGRAM ARGUMENT...
//
// Makes a network namespace of its own, sets it up as the options ask, starts the
// namespace's small responders (a router that answers echoes with an ICMP error, an
// echoer that answers late or twice), and then runs PROGRAM in it. It is a program of
// its own so that the tests never fork their multi-threaded process to do this: the
// test process starts this one (fork and exec at once), and it starts the test again in
// the namespace. A setup that fails is reported on the answer descriptor named by
// QORVIN_NAMESPACE_ANSWER_FD (see isolatednetwork.h), one tag byte and a message:
// 'S' when namespaces cannot be made here (the test skips), 'F' for anything else.
//
//   --loopback-down            leave the loopback interface down
//   --ignore-echoes            the host ignores IPv4 echoes
//   --ignore-echoes6           the host ignores IPv6 echoes
//   --ping-group-range "A B"   who may open datagram ICMP sockets (default "1 0": nobody)
//   --drop-raw-sockets         PROGRAM may open no raw socket (CAP_NET_RAW is dropped)
//   --as-nobody                PROGRAM runs as the user nobody, without groups or
//                              capabilities (the responders stay root's)
//   --router-error TYPE,CODE   a router answers the first IPv4 echo with this ICMP error
//   --router6-error TYPE,CODE  the same for IPv6
//   --echoer DELAY_MS,COPIES   an echoer answers every IPv4 echo late, COPIES times
//   --hosts-file TEXT          PROGRAM sees TEXT as /etc/hosts

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int answerFd = -1;

[[noreturn]] void report(char tag, const std::string &text)
{
    const std::string message = text + ": " + std::strerror(errno);
    if (answerFd >= 0) {
        (void)!::write(answerFd, &tag, 1);
        (void)!::write(answerFd, message.data(), message.size());
    }
    std::fprintf(stderr, "qorvin_netnsrun: %s\n", message.c_str());
    ::_exit(2);
}

[[noreturn]] void skip(const std::string &text)
{
    report('S', text);
}

[[noreturn]] void failure(const std::string &text)
{
    report('F', text);
}

bool writeFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto size = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(size)) == size;
    ::close(fd);
    return written;
}

bool bringLoopbackUp()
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

// Out of the bounding set too, or the program started next would have it again.
bool dropNetRaw()
{
    if (::prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const std::uint32_t bit = 1u << (CAP_NET_RAW % 32);
    auto &word = data[CAP_NET_RAW / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool becomeNobody()
{
    constexpr uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

bool useHostsFile(const char *text)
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

// The Internet checksum (RFC 1071), written here again so that the responders do not
// share the code they test.
std::uint16_t checksum(const unsigned char *data, size_t size)
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += std::uint32_t(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(std::uint16_t(~sum));
}

struct ReceivedRequest
{
    size_t size;
    size_t header; // the IP header's size
};

// The next IPv4 echo request a raw socket sees.
ReceivedRequest receiveEchoRequest(int fd, unsigned char (&packet)[2048], sockaddr_in &from,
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

// Answers the first echo request with an ICMP error that quotes it, as a router on the
// way would.
[[noreturn]] void runRouter(int fd, std::uint8_t type, std::uint8_t code)
{
    unsigned char packet[2048];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const auto [size, header] = receiveEchoRequest(fd, packet, from, fromSize);
    unsigned char error[8 + 60 + 8] = {};
    error[0] = type;
    error[1] = code;
    std::memcpy(error + 8, packet, header + 8);
    const size_t errorSize = 8 + header + 8;
    const std::uint16_t sum = checksum(error, errorSize);
    std::memcpy(error + 2, &sum, 2);
    ::sendto(fd, error, errorSize, 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    ::_exit(0);
}

// The same for ICMPv6. The raw socket gives no IPv6 header, so the quoted one is built
// from the request's addresses; the kernel writes the checksum.
[[noreturn]] void runRouter6(int fd, std::uint8_t type, std::uint8_t code)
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
        quoted[4] = std::uint8_t(size >> 8);
        quoted[5] = std::uint8_t(size);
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
[[noreturn]] void runEchoer(int fd, int delayMs, int copies)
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
        const std::uint16_t sum = checksum(icmp, icmpSize);
        std::memcpy(icmp + 2, &sum, 2);
        ::poll(nullptr, 0, delayMs); // the reply is meant to come late
        for (int i = 0; i < copies; ++i)
            ::sendto(fd, icmp, icmpSize, 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    }
}

// Starts a responder on a raw socket opened now (before raw sockets may go). It ends
// with this process, whatever ends it.
template<typename Serve>
void startResponder(int family, int protocol, Serve serve)
{
    const int fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        failure("cannot open a responder's raw socket");
    const pid_t parent = ::getpid();
    const pid_t responder = ::fork();
    if (responder < 0)
        failure("cannot start a responder");
    if (responder == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(1);
        serve(fd);
    }
    ::close(fd);
}

// "A,B" as two numbers.
bool twoNumbers(const char *text, int &first, int &second)
{
    return std::sscanf(text, "%d,%d", &first, &second) == 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *fd = std::getenv("QORVIN_NAMESPACE_ANSWER_FD"))
        answerFd = std::atoi(fd);
    bool loopbackUp = true;
    bool ignoreEchoes = false;
    bool ignoreEchoes6 = false;
    bool dropRawSockets = false;
    bool asNobody = false;
    const char *pingGroupRange = "1 0";
    const char *hostsFile = nullptr;
    int routerType = 0, routerCode = 0, router6Type = 0, router6Code = 0;
    int echoerDelayMs = 0, echoerCopies = 1;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto takeValue = [&] {
            if (!value) {
                errno = EINVAL;
                failure(option + " needs a value");
            }
            ++i;
            return value;
        };
        if (option == "--loopback-down")
            loopbackUp = false;
        else if (option == "--ignore-echoes")
            ignoreEchoes = true;
        else if (option == "--ignore-echoes6")
            ignoreEchoes6 = true;
        else if (option == "--drop-raw-sockets")
            dropRawSockets = true;
        else if (option == "--as-nobody")
            asNobody = true;
        else if (option == "--ping-group-range")
            pingGroupRange = takeValue();
        else if (option == "--hosts-file")
            hostsFile = takeValue();
        else if (option == "--router-error" && twoNumbers(takeValue(), routerType, routerCode))
            ;
        else if (option == "--router6-error" && twoNumbers(takeValue(), router6Type, router6Code))
            ;
        else if (option == "--echoer" && twoNumbers(takeValue(), echoerDelayMs, echoerCopies))
            ;
        else {
            errno = EINVAL;
            failure("unknown option or value " + option);
        }
    }
    if (i + 1 >= argc) {
        errno = EINVAL;
        failure("no program to run after --");
    }

    if (::unshare(CLONE_NEWNET) != 0)
        skip("cannot make a network namespace here (unshare)");
    if (loopbackUp && !bringLoopbackUp())
        failure("cannot bring the loopback interface up");
    if (!writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", ignoreEchoes ? "1\n" : "0\n"))
        failure("cannot set icmp_echo_ignore_all");
    if (!writeFile("/proc/sys/net/ipv4/ping_group_range", pingGroupRange))
        failure("cannot set ping_group_range");
    if (!writeFile("/proc/sys/net/ipv6/icmp/echo_ignore_all", ignoreEchoes6 ? "1\n" : "0\n"))
        failure("cannot set the IPv6 echo_ignore_all");
    if (hostsFile && !useHostsFile(hostsFile))
        skip("cannot put a hosts file of its own in place here");
    if (routerType != 0)
        startResponder(AF_INET, IPPROTO_ICMP, [&](int fd) {
            runRouter(fd, std::uint8_t(routerType), std::uint8_t(routerCode));
        });
    if (router6Type != 0)
        startResponder(AF_INET6, IPPROTO_ICMPV6, [&](int fd) {
            runRouter6(fd, std::uint8_t(router6Type), std::uint8_t(router6Code));
        });
    if (echoerDelayMs > 0)
        startResponder(AF_INET, IPPROTO_ICMP,
                       [&](int fd) { runEchoer(fd, echoerDelayMs, echoerCopies); });
    if (dropRawSockets && !dropNetRaw())
        failure("cannot drop CAP_NET_RAW");
    if (asNobody && !becomeNobody())
        skip("cannot become the user nobody here");
    ::execv(argv[i + 1], argv + i + 1);
    failure(std::string("cannot start ") + argv[i + 1]);
}
