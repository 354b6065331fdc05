#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Sets or clears the immutable flag of a file or folder; false where the process may not
// (it needs CAP_LINUX_IMMUTABLE) or the file system keeps no such flag.
inline bool SetImmutableFlag(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes a file read-only for as long as it lives: mode 0444 and, since root writes
// past the mode, the immutable flag when the process may set it. Ready() is false when
// neither holds writers off.
class ReadOnlyFile final
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (::geteuid() != 0) {
            m_ready = true;
            return;
        }
        m_immutable = setImmutable(true);
        m_ready = m_immutable;
    }
    ~ReadOnlyFile()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool Ready() const { return m_ready; }

private:
    bool setImmutable(bool on) { return SetImmutableFlag(m_path, on); }

    QString m_path;
    bool m_ready = false;
    bool m_immutable = false;
};
