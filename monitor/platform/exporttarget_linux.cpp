#include "platform/exporttarget.h"

#include <QCoreApplication>
#include <QFile>
#include <sys/stat.h>

QString ExportTargetRefusal(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    const char *kind = S_ISDIR(info.st_mode)    ? QT_TRANSLATE_NOOP("ExportTarget", "文件夹")
                       : S_ISFIFO(info.st_mode) ? QT_TRANSLATE_NOOP("ExportTarget", "管道")
                       : S_ISSOCK(info.st_mode) ? QT_TRANSLATE_NOOP("ExportTarget", "套接字")
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                           ? QT_TRANSLATE_NOOP("ExportTarget", "设备")
                           : QT_TRANSLATE_NOOP("ExportTarget", "特殊文件");
    return QCoreApplication::translate("ExportTarget",
                                       "无法导出到 %1：它已存在，是%2而不是普通文件")
        .arg(path, QCoreApplication::translate("ExportTarget", kind));
}
