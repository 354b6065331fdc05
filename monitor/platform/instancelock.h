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

private:
    int m_fd = -1;
};

// The exit code of a program refused because another one runs over the folder (the
// service unit does not restart on it).
inline constexpr int InstanceRunningExitCode = 2;

// The message of a program refused because another one runs over the folder.
QString InstanceRunningText(const QString &folder);
