#include "platform/instancelock.h"

QString InstanceRunningText(const QString &folder)
{
    return QStringLiteral("程序已在运行，同一程序文件夹只能运行一个监控程序：") + folder;
}
