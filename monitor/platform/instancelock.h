#pragma once

#include <QString>

// Keeps a second program from running over the same program folder: the lock is an
// exclusive advisory lock on the folder itself, so it needs no file of its own, holds
// for every user of the folder and is released by the kernel however the process ends
// (the exit ends the process without unwinding, a crash leaves nothing stale).
class InstanceLock final
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Outcome { Locked, HeldElsewhere, Failed };

    // Takes the lock on the folder; HeldElsewhere when another process holds it, Failed
    // when the folder cannot be opened (it then stays unlocked and the program may run).
    Outcome Lock(const QString &folder);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }
    // Why the last Lock() failed, in the system's words; empty after another outcome.
    const QString &FailureReason() const { return m_failure; }

private:
    int m_fd = -1;
    QString m_failure;
};

// The exit code of a program refused because another one runs over the folder (the
// service unit does not restart on it).
inline constexpr int InstanceRunningExitCode = 2;

// The message of a program refused because another one runs over the folder.
QString InstanceRunningText(const QString &folder);

// The warning of a program that runs although the folder could not be locked: a second
// program over the same folder would not be refused.
QString InstanceUnlockedText(const QString &folder, const QString &reason);
