#include "platform/exporttarget.h"

#include <QFile>
#include <sys/stat.h>

QString ExportTargetRefusal(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    const QString kind = S_ISDIR(info.st_mode)    ? QStringLiteral("文件夹")
                         : S_ISFIFO(info.st_mode) ? QStringLiteral("管道")
                         : S_ISSOCK(info.st_mode) ? QStringLiteral("套接字")
                         : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                             ? QStringLiteral("设备")
                             : QStringLiteral("特殊文件");
    return QStringLiteral("无法导出到 %1：它已存在，是%2而不是普通文件").arg(path, kind);
}
