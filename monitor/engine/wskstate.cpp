/*
 * Builds the ten display names in state order, since a state's number is its index in the array.
 */
#include "engine/wskstate.h"

WskStateNames FillWskStateNames()
{
    return {QStringLiteral("关闭"),     QStringLiteral("打开"),     QStringLiteral("监听"),
            QStringLiteral("连接未定"), QStringLiteral("解析主机"), QStringLiteral("决定主机"),
            QStringLiteral("正在连接"), QStringLiteral("已连接"),   QStringLiteral("已关闭"),
            QStringLiteral("错误")};
}
