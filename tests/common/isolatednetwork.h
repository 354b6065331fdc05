#pragma once

#include "platform/icmpecho.h"

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work inside a network namespace of its own, set up as asked: a host that ignores
// echoes, a loopback that is down, ICMP sockets allowed or refused. Nothing done there
// reaches the test machine's own network.
//
// The test process is never forked to do it (a fork of a multi-threaded Qt process may
// hang or crash in the child). It starts qorvin_netnsrun instead, which makes and sets
// up the namespace and then runs this test program again there, on the running test
// alone; in that run RunInNamespace does the work and sends its answer back on a pipe.
// So everything the test does before RunInNamespace runs in the child too, and a test
// calls RunInNamespace once.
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

// What a child in a namespace of its own answered.
struct IsolatedAnswer
{
    std::optional<std::string> answer;
    QString skipReason; // the namespace cannot be made here
    QString failure;    // anything else that went wrong
};

namespace isolated_detail {

// Names the answer descriptor of the run in the namespace; set only there.
inline constexpr char AnswerFdVariable[] = "QORVIN_NAMESPACE_ANSWER_FD";
inline constexpr int ChildAnswerFd = 3;

// The child's answer on the pipe: one tag byte, then the answer or a message
// (qorvin_netnsrun sends the last two).
enum Tag : char { TagAnswer = 'E', TagSkip = 'S', TagFailure = 'F' };

// The options of qorvin_netnsrun for the network asked for.
inline std::vector<std::string> optionsOf(const IsolatedNetwork &network)
{
    std::vector<std::string> options;
    const auto pair = [](int a, int b) { return std::to_string(a) + ',' + std::to_string(b); };
    if (!network.loopbackUp)
        options.emplace_back("--loopback-down");
    if (network.ignoreEchoes)
        options.emplace_back("--ignore-echoes");
    if (network.ignoreEchoes6)
        options.emplace_back("--ignore-echoes6");
    options.insert(options.end(), {"--ping-group-range", network.pingGroupRange});
    if (network.dropRawSockets)
        options.emplace_back("--drop-raw-sockets");
    if (network.asOrdinaryUser)
        options.emplace_back("--as-nobody");
    if (network.routerErrorType != 0)
        options.insert(options.end(),
                       {"--router-error", pair(network.routerErrorType, network.routerErrorCode)});
    if (network.router6ErrorType != 0)
        options.insert(options.end(), {"--router6-error",
                                       pair(network.router6ErrorType, network.router6ErrorCode)});
    if (network.echoerDelayMs > 0)
        options.insert(options.end(),
                       {"--echoer", pair(network.echoerDelayMs, network.echoerCopies)});
    if (network.hostsFile)
        options.insert(options.end(), {"--hosts-file", network.hostsFile});
    return options;
}

} // namespace isolated_detail

// Runs work in a child inside a network namespace set up as asked; its answer comes back
// as bytes.
inline IsolatedAnswer RunInNamespace(const IsolatedNetwork &network,
                                     const std::function<std::string()> &work)
{
    using namespace isolated_detail;
    if (const char *answerFd = std::getenv(AnswerFdVariable)) {
        // This is the run in the namespace.
        const std::string result = work();
        const char tag = TagAnswer;
        const int fd = std::atoi(answerFd);
        bool written = ::write(fd, &tag, 1) == 1;
        written = written && ::write(fd, result.data(), result.size()) == ssize_t(result.size());
        std::fflush(nullptr);
        ::_exit(written ? 0 : 1);
    }

    IsolatedAnswer run;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    char program[4096];
    const ssize_t programSize = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (!test || programSize <= 0) {
        run.failure = QStringLiteral("no running test or no path of the test program");
        return run;
    }
    program[programSize] = 0;
    std::vector<std::string> arguments = optionsOf(network);
    arguments.insert(arguments.begin(), QORVIN_NETNSRUN);
    arguments.insert(arguments.end(), {"--", program,
                                       std::string("--gtest_filter=") + test->test_suite_name()
                                           + "." + test->name()});

    // The write end goes to the child as descriptor ChildAnswerFd; both ends are kept
    // above it here, so the child's dup2 always makes a fresh descriptor.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    for (int &fd : pipeFds) {
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
        ::close(fd);
        fd = high;
    }
    if (pipeFds[0] < 0 || pipeFds[1] < 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {std::string(AnswerFdVariable) + "="
                                            + std::to_string(ChildAnswerFd)};
    for (char **variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, AnswerFdVariable, std::strlen(AnswerFdVariable)) != 0)
            environment.emplace_back(*variable);
    }
    std::vector<char *> envp;
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // The child's own test report would only repeat the test's name.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], ChildAnswerFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.failure =
            QStringLiteral("cannot start %1: %2")
                .arg(QString::fromUtf8(argv[0]), QString::fromUtf8(std::strerror(spawned)));
        return run;
    }

    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
        run.failure = QStringLiteral("the child ended without an answer (status %1)").arg(status);
        return run;
    }
    const std::string body = received.substr(1);
    switch (received[0]) {
    case TagAnswer:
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

// Runs an echo in a child inside a network namespace set up as asked.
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
