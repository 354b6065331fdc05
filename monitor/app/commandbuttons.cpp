#include "app/commandbuttons.h"

#include "app/formmain.h"

#include <QPushButton>

CommandButtons::CommandButtons(FormMain &window, QWidget &parent, int left)
{
    struct ButtonSpec
    {
        QPushButton **button;
        const char16_t *name;
        const char16_t *caption;
    };
    const ButtonSpec buttons[] = {
        {&CmdLoad, u"CmdLoad", u"监控列表"},   {&CmdListErr, u"CmdListErr", u"异常服务器"},
        {&CmdFind, u"CmdFind", u"搜索服务器"}, {&CmdServer, u"CmdServer", u"添加服务器"},
        {&CmdStart, u"CmdStart", u"开始监控"}, {&CmdSetup, u"CmdSetup", u"系统设置"},
        {&CmdExit, u"CmdExit", u"退出系统"},
    };
    int x = left;
    for (const ButtonSpec &entry : buttons) {
        auto *button = new QPushButton(QString::fromUtf16(entry.caption), &parent);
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
