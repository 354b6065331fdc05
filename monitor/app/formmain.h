#pragma once

#include "engine/monitorengine.h"
#include "table/monitorscreen.h"
#include "ui/notice/noticeprogram.h"
#include "ui/tray/moduleplaysnd.h"
#include "ui/tray/moduletrayicon.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class MonitorTableModel;
class ResultList;
class FormSetup;
struct SqlCommand;

// The main window: the result list over the monitor table, the command buttons, the
// status panels, the notification-area menu, and the start-up and shut-down steps.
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
    ModuleTrayIcon &Tray() { return m_tray; }
    ModulePlaySnd &Sound() { return m_sound; }
    // The hidden settings dialog that owns the notification-area icon.
    FormSetup *Setup() const { return m_setup; }
    // The notice window's program.
    NoticeProgram &Notice() { return m_notice; }

    // MonitorScreen
    void SetPanelText(int panel, const QString &text) override;
    void SetCaption(const QString &text) override;
    void SetTrayTip(const QString &text) override;
    void SetStartCaption(const QString &text) override;
    void ShowMsg(const QString &text, const QString &title) override;
    void SetColor() override;

    QString PanelText(int panel) const;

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
    void ShowAddServer();
    void ShowFind();
    void ShowServerInfo(int position);
    void ShowServerEdit(int position);

    // Column widths in twips as last loaded or resized.
    double ColumnTwips(int column) const { return m_columnTwips[size_t(column - 1)]; }

    // The last step of the exit: ends the process at once. Tests replace it.
    void SetProcessEnderForTesting(std::function<void()> ender) { m_endProcess = std::move(ender); }

    bool bExitApp = false;
    bool bShowHideTip = false;
    bool bTrayFlash = false;

    QTimer TimerTrayFlash;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildButtons();
    void buildResultList();
    void buildStatusBar();
    void showPanelTexts();
    void buildMenus();
    void buildServerMenu();
    // Enables the server menu's row items while the list has a current row.
    void updateRowItems();
    void buildHelpMenu();
    void connectDialogCommands();
    static QAction *addMenuAction(QMenu *menu, QAction *&action, const char16_t *name,
                                  const char16_t *caption);
    // Commands of the server dialogs and the notice window.
    void LstResult_DblClick();
    void Menu_InfoServer_Click();
    void Menu_AddServer_Click();
    void Menu_EditServer_Click();
    void Menu_Find_Click();
    void Menu_Check_Click();
    void Menu_HelpWeb_Click();
    void Menu_About_Click();
    void buildThemeMenu();
    double twipsPerPixelX() const;
    // A result-list column's design width in pixels.
    int defaultColumnPixels() const;
    double twipsPerPixelY() const;
    void onActivated();
    void onResized();
    void fitResultList();
    void tearDown();
    // Reloads the table with one statement, for the dialogs that change or search it.
    void loadServerList(const SqlCommand &command);

    // The named controls; each also carries its name as objectName, for skins and tests.
    QPushButton *CmdLoad = nullptr;
    QPushButton *CmdListErr = nullptr;
    QPushButton *CmdFind = nullptr;
    QPushButton *CmdStart = nullptr;
    QPushButton *CmdSetup = nullptr;
    QPushButton *CmdExit = nullptr;
    QPushButton *CmdServer = nullptr;
    ResultList *LstResult = nullptr;
    QMenu *Menu_System = nullptr;
    QAction *Menu_Start = nullptr;
    QAction *Menu_Setup = nullptr;
    QAction *Menu_Exit = nullptr;
    QMenu *Menu_Right = nullptr;
    QAction *Menu_InUse = nullptr;
    QAction *Menu_All = nullptr;
    QAction *Menu_NoUse = nullptr;
    QAction *Menu_InfoServer = nullptr;
    QAction *Menu_AddServer = nullptr;
    QAction *Menu_EditServer = nullptr;
    QAction *Menu_Find = nullptr;
    QAction *Menu_TelnetTest = nullptr;
    QAction *Menu_PingTest = nullptr;
    QMenu *Menu_Help = nullptr;
    QAction *Menu_HelpWeb = nullptr;
    QAction *Menu_Check = nullptr;
    QAction *Menu_About = nullptr;
    QAction *Menu_Tips = nullptr;
    QMenu *Menu_Theme = nullptr;
    std::vector<QAction *> Menu_ListThemes;
    QStringList m_themeFiles; // the file each theme entry stands for, by index

    MonitorEngine m_engine;
    ModuleTrayIcon m_tray;
    ModulePlaySnd m_sound;
    FormSetup *m_setup = nullptr;
    NoticeProgram m_notice;
    MonitorTableModel *m_model = nullptr;
    std::array<QLabel *, 5> m_panels{};
    std::array<QString, 5> m_panelTexts; // the texts given; the labels follow at a pace
    QTimer m_panelPace;
    bool m_panelsBehind = false;
    std::array<double, 13> m_columnTwips{};
    double m_heightTwips = 0;
    double m_widthTwips = 0;
    std::function<void()> m_endProcess;
};
