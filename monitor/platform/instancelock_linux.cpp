/*
 * Holds an flock on the program folder through a descriptor that stays open as long as the lock is
 * wanted. Locking, unlocking and destruction all work on that one descriptor, where -1 means
 * unlocked.
 */
#include "platform/instancelock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    Unlock();
}

InstanceLock::Outcome InstanceLock::Lock(const QString &folder)
{
    // An earlier lock goes first: flock treats a second open of the same folder as a rival, even
    // within one process.
    Unlock();
    m_failure.clear();
    const auto failed = [this](int error) {
        m_failure = QString::fromLocal8Bit(std::strerror(error));
        return Outcome::Failed;
    };
    const QByteArray path = QFile::encodeName(folder);
    // Close-on-exec keeps a started program from inheriting the descriptor and holding the lock
    // after this one exits.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Outcome::HeldElsewhere : failed(error);
    }
    m_fd = fd;
    return Outcome::Locked;
}

void InstanceLock::Unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the only descriptor releases the lock
    m_fd = -1;
}
