#pragma once

#include "app/mainlayout.h"
#include "app/maintray.h"
#include "app/serverdialogs.h"
#include "app/statuspanels.h"
#include "engine/monitorengine.h"
#include "table/monitorscreen.h"
#include "ui/notice/noticeprogram.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class CommandButtons;
class FormSetup;
class MainHookups;
class MainMenus;
class MonitorTableModel;
class ResultList;

// The main window: the result list over the monitor table, the start-up and shut-down
// steps, and the window's commands. Its rooms do the rest: the command buttons, the menus,
// the status panels, the notification area, the window's measures, the server dialogs,
// and the hook-up of the database, the history and the services.
class FormMain final : public QMainWindow, public MonitorScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormMain)

public:
    explicit FormMain(QWidget *parent = nullptr);
    ~FormMain() override;

    // The load sequence; runs once, before the window is first shown.
    void Form_Load();

    MonitorEngine &Engine() { return m_engine; }
    MonitorTable &Table() { return m_engine.Table(); }
    MonitorTableModel &Model() { return *m_model; }
    ModuleTrayIcon &Tray() { return m_tray->icon(); }
    ModulePlaySnd &Sound() { return m_tray->sound(); }
    // The hidden settings dialog that owns the notification-area icon.
    FormSetup *Setup() const { return m_setup; }
    // The notice window's program.
    NoticeProgram &Notice() { return m_notice; }

    // MonitorScreen
    void SetPanelText(int panel, const QString &text) override { m_panels->setText(panel, text); }
    void SetCaption(const QString &text) override;
    void SetTrayTip(const QString &text) override;
    void SetStartCaption(const QString &text) override;
    void ShowMsg(const QString &text, const QString &title) override;
    void SetColor() override;

    QString PanelText(int panel) const { return m_panels->text(panel); }

    void loadINI();
    void SaveINI();

    // Commands
    void CmdExit_Click();
    void CmdLoad_Click();
    void CmdListErr_Click();
    void Menu_InUse_Click();
    void Menu_All_Click();
    void Menu_NoUse_Click();
    void TimerTrayFlash_Timer();
    // Brings the window back from the notification area.
    void RestoreFromTray();
    // Opens the settings dialog; from the notification-area menu, the main window is
    // brought back first.
    void CmdSetup_Click();
    void Menu_Setup_Click();
    // Fills the theme menu with the skin files; an entry attaches its skin and stores
    // its name.
    void SkinList();
    void Menu_ListThemes_Click(int index);
    // The theme entries' captions, in menu order.
    QStringList ThemeCaptions() const;
    // Shows the notice window; brings it forward while it is open, makes it anew once
    // it has closed.
    void ShowNotice();

    // The server dialogs, each shown modally once no task run is in progress. Positions
    // are 1-based table positions; the dialogs get copies of that row's texts, taken
    // when asked for, so the table may change under them.
    void ShowAddServer() { m_dialogs->showAddServer(); }
    void ShowFind() { m_dialogs->showFind(); }
    void ShowServerInfo(int position) { m_dialogs->showServerInfo(position); }
    void ShowServerEdit(int position) { m_dialogs->showServerEdit(position); }
    // The server list to and from a CSV file: the menu entries ask for the file, then
    // call these. The import shows its preview first; false when nothing was written.
    bool ExportServersTo(const QString &path) { return m_dialogs->exportServersTo(path); }
    bool ImportServersFrom(const QString &path) { return m_dialogs->importServersFrom(path); }

    // Column widths in twips as last loaded or resized.
    double ColumnTwips(int column) const { return m_layout->columnTwips(column); }

    // The last step of the exit: ends the process at once. Tests replace it.
    void SetProcessEnderForTesting(std::function<void()> ender) { m_endProcess = std::move(ender); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onActivated();
    void onResized();
    void tearDown();

    MonitorEngine m_engine;
    // The database, the history and the services; go before the engine they listen to.
    std::unique_ptr<MainHookups> m_hookups;
    std::unique_ptr<MainTray> m_tray;
    NoticeProgram m_notice;
    MonitorTableModel *m_model = nullptr;
    ResultList *LstResult = nullptr; // its objectName is its name, for skins and tests
    std::unique_ptr<CommandButtons> m_buttons;
    std::unique_ptr<MainLayout> m_layout;
    std::unique_ptr<StatusPanels> m_panels;
    std::unique_ptr<ServerDialogs> m_dialogs;
    std::unique_ptr<MainMenus> m_menus;
    FormSetup *m_setup = nullptr;
    std::function<void()> m_endProcess;

public:
    bool bExitApp = false;
    bool bShowHideTip = false;
    QString m_trayTip; // the engine's last tray text, shown again when mutes change
    // The blink after an alert; kept by the notification-area room.
    QTimer &TimerTrayFlash;
    bool &bTrayFlash;
};
