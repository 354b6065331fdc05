// The single-instance lock on a program folder: each outcome, and the reason it gives
// when the folder cannot be locked (the program then runs and says so).

#include "platform/instancelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QString systemText(int error)
{
    // strerror answers in the locale's own language and encoding, so the expected text is built
    // from it here rather than written out in English.
    return QString::fromLocal8Bit(std::strerror(error));
}

TEST(InstanceLockTest, TellsEachOutcomeAndWhyAFolderCannotBeLocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a file"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // Must outlive the cases below: its lock on held is what makes a second attempt there end as
    // HeldElsewhere, although both objects belong to the same process.
    InstanceLock running;
    const QString held = dir.filePath(QStringLiteral("held"));
    ASSERT_TRUE(QDir().mkpath(held));
    ASSERT_EQ(running.Lock(held), InstanceLock::Outcome::Locked);

    struct Case
    {
        const char *name;
        QString folder;
        InstanceLock::Outcome outcome;
        QString reason;
    };
    // The free folder is the parent of held, so a lock on a subfolder must not count against it. A
    // reason is expected only with Failed; being held elsewhere gives none.
    const Case cases[] = {
        {"a free folder", dir.path(), InstanceLock::Outcome::Locked, {}},
        {"a folder locked elsewhere", held, InstanceLock::Outcome::HeldElsewhere, {}},
        {"a file", file, InstanceLock::Outcome::Failed, systemText(ENOTDIR)},
        {"no such folder", dir.filePath(QStringLiteral("gone")), InstanceLock::Outcome::Failed,
         systemText(ENOENT)},
    };
    for (const Case &c : cases) {
        InstanceLock lock;
        EXPECT_EQ(lock.Lock(c.folder), c.outcome) << c.name;
        EXPECT_EQ(lock.FailureReason(), c.reason) << c.name;
        EXPECT_EQ(lock.IsLocked(), c.outcome == InstanceLock::Outcome::Locked) << c.name;
    }

    // The warning has to carry both the folder and the system's reason.
    const QString warning = InstanceUnlockedText(file, systemText(ENOTDIR));
    EXPECT_TRUE(warning.contains(file)) << warning.toStdString();
    EXPECT_TRUE(warning.contains(systemText(ENOTDIR))) << warning.toStdString();
}

} // namespace
