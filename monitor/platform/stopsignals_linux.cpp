#include "platform/stopsignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read on the event loop.
int signalSockets[2] = {-1, -1};
// SIGHUP (the terminal closed) stops as SIGTERM does, with the last results written.
constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void writeSignalNumber(int signalNumber)
{
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe in a signal handler; a full socket drops a repeated signal.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (signalSockets[0] >= 0)
        return; // another instance already watches
    // Non-blocking at both ends: the handler must not hang on a full socket, and the reading loop
    // must end when the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);
    // Handlers come last, so a signal finds the pair already open.
    for (const int signalNumber : watchedSignals)
        setHandler(signalNumber, writeSignalNumber);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // The default action returns before the sockets close, so no later signal makes the handler
    // write to a closed descriptor.
    for (const int signalNumber : watchedSignals)
        setHandler(signalNumber, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    // Lets a later instance set up a pair of its own.
    signalSockets[0] = signalSockets[1] = -1;
}

void StopSignals::readSignal()
{
    unsigned char number = 0;
    while (::read(signalSockets[1], &number, 1) == 1)
        emit StopRequested(number);
}
