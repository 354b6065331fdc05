/*
 * Turns the bytes arriving on a descriptor into signals. A read notifier is made only for a pipe
 * or socket; each activation reads one chunk, joins it to the unfinished line kept from before and
 * emits RaiseRequested once per matching line.
 */
#include "monitorchannel.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The monitor's side writes the same word (monitor/ui/notice/noticeprogram.cpp).
const QByteArray raiseCommand = QByteArrayLiteral("raise");
// A line longer than any command is not one: it is dropped rather than kept growing.
constexpr qsizetype longestLine = 64;

bool isPipeOrSocket(int descriptor)
{
    struct stat info
    {
    };
    return ::fstat(descriptor, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

} // namespace

MonitorChannel::MonitorChannel(int descriptor, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
{
    if (!isPipeOrSocket(descriptor))
        return;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MonitorChannel::onReadable);
}

void MonitorChannel::onReadable()
{
    char buffer[256];
    const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
    // An interrupted or momentarily empty read is not the end, so the notifier stays.
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        // An ended input stays readable: the notifier has to go, or it would fire without pause.
        stopListening();
        emit Ended();
        return;
    }
    m_pending.append(buffer, got);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line == raiseCommand)
            emit RaiseRequested();
    }
    // Only text without a newline is left here: 64 bytes are kept, 65 are dropped.
    if (m_pending.size() > longestLine)
        m_pending.clear();
}

void MonitorChannel::stopListening()
{
    delete m_notifier;
    m_notifier = nullptr;
}
