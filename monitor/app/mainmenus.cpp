/*
 * Builds the main window's menus and wires their entries to the window, the list, the server
 * dialogs or the mute commands. The constructor fixes the order: the mute commands exist first
 * because both the system menu and the server menu take entries from them, and the server menu's
 * actions exist before commands are connected to them. The list's selection model and the table
 * model then drive which server entries are enabled, while the commands look up the current row
 * when they are triggered.
 */
#include "app/mainmenus.h"

#include "app/formmain.h"
#include "app/mutecommands.h"
#include "app/serverdialogs.h"
#include "app/thememenu.h"
#include "engine/whenrunidle.h"
#include "ui/dialogs/frmabout.h"
#include "ui/menutools/modulehttp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>

namespace {

// Creates the action in `menu`, which owns it, and stores it through the reference so that the
// member is set before it is connected. The caption arrives as source text marked by
// QT_TRANSLATE_NOOP and is translated here, so a translator has to be installed before the menus
// are built.
QAction *addMenuAction(QMenu *menu, QAction *&action, const char16_t *name, const char *caption)
{
    action = menu->addAction(QCoreApplication::translate("MainMenus", caption));
    action->setObjectName(QString::fromUtf16(name));
    return action;
}

} // namespace

MainMenus::MainMenus(FormMain &window, ResultList &list, MonitorTableModel &model,
                     ServerDialogs &dialogs)
    : m_window(window)
    , m_list(list)
    , m_model(model)
    , m_dialogs(dialogs)
    , m_mutes(
          std::make_unique<MuteCommands>(window.Engine().Alarms(), window.Engine().Table(), list))
{
    buildSystemMenu();
    // Connects to the list's selection model, so the list needs its model before this object is
    // constructed; a selection model set later would not be followed.
    buildServerMenu();
    // Menus stand in the bar in the order they are added, so this has to run between the server
    // menu and the help menu for the theme menu to stand between them.
    m_themes = std::make_unique<ThemeMenu>(*window.menuBar());
    buildHelpMenu();
    connectServerMenu();
}

// Defined here, where ThemeMenu and MuteCommands are complete types: the header only declares
// them, and unique_ptr needs the full type to delete its object.
MainMenus::~MainMenus() = default;

void MainMenus::buildSystemMenu()
{
    // The window owns this menu as its parent, but it is not added to the menu bar, so it shows
    // only where something opens it.
    Menu_System = new QMenu(QCoreApplication::translate("MainMenus", "系统菜单"), &m_window);
    Menu_System->setObjectName(QStringLiteral("Menu_System"));
    addMenuAction(Menu_System, Menu_Start, u"Menu_Start",
                  QT_TRANSLATE_NOOP("MainMenus", "开始监控(&S)"));
    addMenuAction(Menu_System, Menu_Setup, u"Menu_Setup",
                  QT_TRANSLATE_NOOP("MainMenus", "系统设置(&E)"));
    Menu_System->addSeparator();
    m_mutes->addTo(*Menu_System, MuteCommands::Target::AllServers);
    Menu_System->addSeparator();
    addMenuAction(Menu_System, Menu_Exit, u"Menu_Exit", QT_TRANSLATE_NOOP("MainMenus", "退出系统"));
    FormMain *window = &m_window;
    connect(Menu_Start, &QAction::triggered, this, [window] { window->Engine().CmdStart(); });
    connect(Menu_Exit, &QAction::triggered, window, &FormMain::CmdExit_Click);
    connect(Menu_Setup, &QAction::triggered, window, &FormMain::Menu_Setup_Click);
}

void MainMenus::buildServerMenu()
{
    // The server menu: in the menu bar and, at the pointer, over the result list.
    Menu_Right =
        m_window.menuBar()->addMenu(QCoreApplication::translate("MainMenus", "服务器选项(&M)"));
    Menu_Right->setObjectName(QStringLiteral("Menu_Right"));
    addMenuAction(Menu_Right, Menu_InfoServer, u"Menu_InfoServer",
                  QT_TRANSLATE_NOOP("MainMenus", "查看服务器(&I)"));
    addMenuAction(Menu_Right, Menu_History, u"Menu_History",
                  QT_TRANSLATE_NOOP("MainMenus", "历史记录(&H)"));
    // The shortcut works with the menu closed and is ignored while the action is disabled.
    // Updating the row items only when the menu opens would leave Ctrl+H in a stale state, so the
    // signals below have to update them as well.
    Menu_History->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addMenuAction(Menu_Right, Menu_Availability, u"Menu_Availability",
                  QT_TRANSLATE_NOOP("MainMenus", "可用率报表"));
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_AddServer, u"Menu_AddServer",
                  QT_TRANSLATE_NOOP("MainMenus", "添加服务器(&A)"));
    addMenuAction(Menu_Right, Menu_EditServer, u"Menu_EditServer",
                  QT_TRANSLATE_NOOP("MainMenus", "编辑服务器(&E)"));
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_Find, u"Menu_Find",
                  QT_TRANSLATE_NOOP("MainMenus", "搜索服务器(&F)"));
    addMenuAction(Menu_Right, Menu_InUse, u"Menu_InUse",
                  QT_TRANSLATE_NOOP("MainMenus", "载入已监控(&I)"));
    addMenuAction(Menu_Right, Menu_NoUse, u"Menu_NoUse",
                  QT_TRANSLATE_NOOP("MainMenus", "载入未监控(&N)"));
    addMenuAction(Menu_Right, Menu_All, u"Menu_All",
                  QT_TRANSLATE_NOOP("MainMenus", "载入所有项(&V)"));
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_TelnetTest, u"Menu_TelnetTest",
                  QT_TRANSLATE_NOOP("MainMenus", "Telnet命令测试"));
    addMenuAction(Menu_Right, Menu_PingTest, u"Menu_PingTest",
                  QT_TRANSLATE_NOOP("MainMenus", "Ping 命令测试"));
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_ExportServers, u"Menu_ExportServers",
                  QT_TRANSLATE_NOOP("MainMenus", "导出服务器列表..."));
    addMenuAction(Menu_Right, Menu_ImportServers, u"Menu_ImportServers",
                  QT_TRANSLATE_NOOP("MainMenus", "导入服务器列表..."));
    Menu_Right->addSeparator();
    m_mutes->addTo(*Menu_Right, MuteCommands::Target::CurrentServer);

    // The same menu serves the menu bar and the list, so both offer the row items only
    // while a row is current.
    connect(m_list.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainMenus::updateRowItems);
    // A selection model drops its current index on a model reset without emitting currentChanged,
    // so the reset needs its own connection.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &MainMenus::updateRowItems);
    // Writes the mute tooltips of the reloaded rows at once instead of at the next 30-second
    // refresh.
    connect(&m_model, &QAbstractItemModel::modelReset, m_mutes.get(), &MuteCommands::refreshRows);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &MainMenus::updateRowItems);
    connect(Menu_Right, &QMenu::aboutToShow, this, &MainMenus::updateRowItems);
    connect(&m_list, &ResultList::menuRequested, this,
            [this](const QPoint &at) { Menu_Right->popup(at); });
    // None of these signals has reached the menu yet, so the first state is set by hand.
    updateRowItems();
}

// The server menu's commands; without a current row the detail dialog opens with its
// defaults, and without rows not at all.
void MainMenus::connectServerMenu()
{
    FormMain *window = &m_window;
    ServerDialogs *dialogs = &m_dialogs;
    // Both the menu entry and the list's detail request run this; the position is read at that
    // moment, so the row current at the click counts, not the one at connection time.
    auto showInfo = [this] { m_window.ShowServerInfo(currentPosition()); };
    connect(Menu_InfoServer, &QAction::triggered, this, showInfo);
    connect(&m_list, &ResultList::detailRequested, this, showInfo);
    connect(Menu_History, &QAction::triggered, this,
            [this] { m_dialogs.showHistory(currentPosition()); });
    connect(Menu_Availability, &QAction::triggered, this,
            [dialogs] { dialogs->showAvailability(); });
    connect(Menu_AddServer, &QAction::triggered, window, &FormMain::ShowAddServer);
    connect(Menu_EditServer, &QAction::triggered, this, &MainMenus::Menu_EditServer_Click);
    connect(Menu_Find, &QAction::triggered, window, &FormMain::ShowFind);
    connect(Menu_InUse, &QAction::triggered, window, &FormMain::Menu_InUse_Click);
    connect(Menu_All, &QAction::triggered, window, &FormMain::Menu_All_Click);
    connect(Menu_NoUse, &QAction::triggered, window, &FormMain::Menu_NoUse_Click);
    connect(Menu_TelnetTest, &QAction::triggered, &m_list, &ResultList::Menu_TelnetTest_Click);
    connect(Menu_PingTest, &QAction::triggered, &m_list, &ResultList::Menu_PingTest_Click);
    connect(Menu_ExportServers, &QAction::triggered, this,
            [dialogs] { dialogs->askExportServers(); });
    connect(Menu_ImportServers, &QAction::triggered, this,
            [dialogs] { dialogs->askImportServers(); });
}

void MainMenus::buildHelpMenu()
{
    Menu_Help = m_window.menuBar()->addMenu(QCoreApplication::translate("MainMenus", "帮助(&H)"));
    Menu_Help->setObjectName(QStringLiteral("Menu_Help"));
    addMenuAction(Menu_Help, Menu_HelpWeb, u"Menu_HelpWeb",
                  QT_TRANSLATE_NOOP("MainMenus", "系统帮助"));
    addMenuAction(Menu_Help, Menu_Check, u"Menu_Check", QT_TRANSLATE_NOOP("MainMenus", "检查更新"));
    addMenuAction(Menu_Help, Menu_About, u"Menu_About",
                  QT_TRANSLATE_NOOP("MainMenus", "关于本软件"));
    Menu_Help->addSeparator();
    // An information entry, not a command.
    addMenuAction(Menu_Help, Menu_Tips, u"Menu_Tips",
                  QT_TRANSLATE_NOOP("MainMenus", "提示:右键点击服务器打开服务器选项"));
    // Disabled, it cannot be triggered, so it needs no connection below.
    Menu_Tips->setEnabled(false);
    connect(Menu_HelpWeb, &QAction::triggered, this,
            [] { ModuleHTTP::OpenUrl(ModuleHTTP::HelpPageAddress()); });
    connect(Menu_Check, &QAction::triggered, &m_window, &FormMain::ShowNotice);
    connect(Menu_About, &QAction::triggered, this, &MainMenus::Menu_About_Click);
}

void MainMenus::updateRowItems()
{
    // Entries that need no server, such as adding, searching or exporting, are left out here and
    // stay enabled.
    const bool haveRow = m_list.selectedPosition().has_value();
    for (QAction *item :
         {Menu_InfoServer, Menu_History, Menu_EditServer, Menu_TelnetTest, Menu_PingTest})
        item->setEnabled(haveRow);
}

int MainMenus::currentPosition() const
{
    // Table positions count from 1, so 0 cannot name a row.
    return m_list.selectedPosition().value_or(0);
}

void MainMenus::Menu_EditServer_Click()
{
    // An edit without a server would save nothing under ID 0.
    if (const auto position = m_list.selectedPosition())
        m_window.ShowServerEdit(*position);
}

void MainMenus::Menu_About_Click()
{
    // WhenRunIdle() may call the function later, so the dialog is created inside it; exec() then
    // blocks until the dialog closes.
    WhenRunIdle(&m_window, [this] {
        frmAbout about(&m_window);
        about.exec();
    });
}
