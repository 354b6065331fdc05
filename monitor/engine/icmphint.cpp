/*
 * Builds the hint for an echo that failed because the system refuses ICMP sockets, with the
 * executable's path quoted for pasting into a shell.
 */
#include "engine/icmphint.h"

#include "platform/icmpecho.h"

#include <QCoreApplication>

namespace {

// A path as one word for a POSIX shell.
QString shellWord(const QString &text)
{
    // Inside single quotes only the quote itself is special, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

QString IcmpPermissionHint(const QString &programPath)
{
    return QCoreApplication::translate(
               "IcmpHint", "无法打开ICMP套接字：系统不允许本程序发送Ping"
                           "（net.ipv4.ping_group_range 不包含当前用户的组，"
                           "程序也没有 CAP_NET_RAW 权限）。\n"
                           "解决方法一：sudo setcap cap_net_raw+ep %1，然后重新启动本程序。\n"
                           "解决方法二：sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""
                           "（写入 /etc/sysctl.d/ 下的配置文件可长期生效）。")
        .arg(shellWord(programPath));
}

QString PingFailureHint(quint32 status)
{
    if (status != IpGeneralFailure || !IcmpSocketsRefused())
        return {};
    return IcmpPermissionHint(QCoreApplication::applicationFilePath());
}
