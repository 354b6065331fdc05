#include "engine/wskstate.h"

#include <QCoreApplication>

WskStateNames FillWskStateNames()
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("WskState", "关闭"),     QT_TRANSLATE_NOOP("WskState", "打开"),
        QT_TRANSLATE_NOOP("WskState", "监听"),     QT_TRANSLATE_NOOP("WskState", "连接未定"),
        QT_TRANSLATE_NOOP("WskState", "解析主机"), QT_TRANSLATE_NOOP("WskState", "决定主机"),
        QT_TRANSLATE_NOOP("WskState", "正在连接"), QT_TRANSLATE_NOOP("WskState", "已连接"),
        QT_TRANSLATE_NOOP("WskState", "已关闭"),   QT_TRANSLATE_NOOP("WskState", "错误")};
    WskStateNames translated;
    for (size_t i = 0; i < translated.size(); ++i)
        translated[i] = QCoreApplication::translate("WskState", names[i]);
    return translated;
}
