#include "controlcopy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <memory>

#include <sys/stat.h>

bool CopyControl(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Checked on the opened file, so a name swapped after the listing cannot bring in a
    // device or a pipe.
    struct stat status = {};
    if (::fstat(in.handle(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > MaxControlBytes)
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Read until the read itself reports the end: a file's stated size can be wrong, and
    // one that grows past the limit while it is copied is refused too.
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 count = in.read(buffer.data(), kChunk);
        if (count == 0)
            break;
        copied += count;
        if (count < 0 || copied > MaxControlBytes
            || out.write(buffer.constData(), count) != count) {
            out.cancelWriting(); // the old target stays as it was
            break;
        }
    }
    return out.commit();
}

bool CopyControlLettingEventsRun(const QString &source, const QString &target)
{
    std::atomic_bool done = false;
    bool copied = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        copied = CopyControl(source, target);
        done = true;
    }));
    // The finished signal, queued to this thread, ends the wait for more events below.
    QObject waker;
    QObject::connect(
        worker.get(), &QThread::finished, &waker, [] {}, Qt::QueuedConnection);
    worker->start();
    // Events run at least once and until the copy is done.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (!done);
    worker->wait();
    return copied;
}
