#include "app/commandbuttons.h"

#include "app/formmain.h"

#include <QCoreApplication>
#include <QPushButton>

CommandButtons::CommandButtons(FormMain &window, QWidget &parent, int left)
{
    struct ButtonSpec
    {
        QPushButton **button;
        const char16_t *name;
        const char *caption;
    };
    const ButtonSpec buttons[] = {
        {&CmdLoad, u"CmdLoad", QT_TRANSLATE_NOOP("FormMain", "监控列表")},
        {&CmdListErr, u"CmdListErr", QT_TRANSLATE_NOOP("FormMain", "异常服务器")},
        {&CmdFind, u"CmdFind", QT_TRANSLATE_NOOP("FormMain", "搜索服务器")},
        {&CmdServer, u"CmdServer", QT_TRANSLATE_NOOP("FormMain", "添加服务器")},
        {&CmdStart, u"CmdStart", QT_TRANSLATE_NOOP("FormMain", "开始监控")},
        {&CmdSetup, u"CmdSetup", QT_TRANSLATE_NOOP("FormMain", "系统设置")},
        {&CmdExit, u"CmdExit", QT_TRANSLATE_NOOP("FormMain", "退出系统")},
    };
    int x = left;
    for (const ButtonSpec &entry : buttons) {
        auto *button =
            new QPushButton(QCoreApplication::translate("FormMain", entry.caption), &parent);
        button->setObjectName(QString::fromUtf16(entry.name));
        button->setGeometry(x, 16, 96, 40);
        x += 104;
        *entry.button = button;
    }
    FormMain *w = &window;
    QObject::connect(CmdLoad, &QPushButton::clicked, w, &FormMain::CmdLoad_Click);
    QObject::connect(CmdListErr, &QPushButton::clicked, w, &FormMain::CmdListErr_Click);
    QObject::connect(CmdStart, &QPushButton::clicked, w, [w] { w->Engine().CmdStart(); });
    QObject::connect(CmdExit, &QPushButton::clicked, w, &FormMain::CmdExit_Click);
    QObject::connect(CmdServer, &QPushButton::clicked, w, &FormMain::ShowAddServer);
    QObject::connect(CmdFind, &QPushButton::clicked, w, &FormMain::ShowFind);
    QObject::connect(CmdSetup, &QPushButton::clicked, w, &FormMain::CmdSetup_Click);
}
