#pragma once

#include <QObject>
#include <memory>

class FormMain;
class MonitorTableModel;
class MuteCommands;
class QAction;
class QMenu;
class ResultList;
class ServerDialogs;
class ThemeMenu;

// The main window's menus and their commands: the system menu (the notification-area
// icon's menu), the server menu (in the menu bar and over the result list), the theme menu
// and the help menu. Each entry carries its name as objectName, for skins and tests.
class MainMenus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenus)

public:
    // The server menu's row items follow the current row of `list` over `model`.
    MainMenus(FormMain &window, ResultList &list, MonitorTableModel &model, ServerDialogs &dialogs);
    ~MainMenus() override;

    ThemeMenu &themes() { return *m_themes; }
    MuteCommands &mutes() { return *m_mutes; }

    QMenu *Menu_System = nullptr;
    QAction *Menu_Start = nullptr;

private:
    void buildSystemMenu();
    void buildServerMenu();
    void connectServerMenu();
    void buildHelpMenu();
    // Enables the server menu's row items while the list has a current row.
    void updateRowItems();
    // The position of the list's current row; 0 without one.
    int currentPosition() const;
    void Menu_EditServer_Click();
    void Menu_About_Click();

    FormMain &m_window;
    ResultList &m_list;
    MonitorTableModel &m_model;
    ServerDialogs &m_dialogs;
    std::unique_ptr<ThemeMenu> m_themes;
    std::unique_ptr<MuteCommands> m_mutes;

    QAction *Menu_Setup = nullptr;
    QAction *Menu_Exit = nullptr;
    QMenu *Menu_Right = nullptr;
    QAction *Menu_InfoServer = nullptr;
    QAction *Menu_History = nullptr;
    QAction *Menu_Availability = nullptr;
    QAction *Menu_AddServer = nullptr;
    QAction *Menu_EditServer = nullptr;
    QAction *Menu_Find = nullptr;
    QAction *Menu_InUse = nullptr;
    QAction *Menu_NoUse = nullptr;
    QAction *Menu_All = nullptr;
    QAction *Menu_TelnetTest = nullptr;
    QAction *Menu_PingTest = nullptr;
    QAction *Menu_ExportServers = nullptr;
    QAction *Menu_ImportServers = nullptr;
    QMenu *Menu_Help = nullptr;
    QAction *Menu_HelpWeb = nullptr;
    QAction *Menu_Check = nullptr;
    QAction *Menu_About = nullptr;
    QAction *Menu_Tips = nullptr;
};
