/*
 * Builds two translated messages about the program folder's lock from the caller's values; neither
 * touches the lock itself.
 */
#include "platform/instancelock.h"

#include <QCoreApplication>

QString InstanceRunningText(const QString &folder)
{
    return QCoreApplication::translate("InstanceLock",
                                       "程序已在运行，同一程序文件夹只能运行一个监控程序：")
           + folder;
}

QString InstanceUnlockedText(const QString &folder, const QString &reason)
{
    // Both values go into one arg() call, so a folder name containing "%2" is not replaced by the
    // reason.
    return QCoreApplication::translate(
               "InstanceLock",
               "无法锁定程序文件夹 %1（%2）：程序照常运行，但不能阻止同一文件夹再运行一个监控程序")
        .arg(folder, reason);
}
