#include "app/formmain.h"

#include "app/commandbuttons.h"
#include "app/mainhookups.h"
#include "app/mainlayout.h"
#include "app/mainmenus.h"
#include "app/maintray.h"
#include "app/mutecommands.h"
#include "app/repaintpacer.h"
#include "app/serverdialogs.h"
#include "app/statuspanels.h"
#include "app/thememenu.h"

#include "config/moduleini.h"
#include "config/settings.h"
#include "engine/whenrunidle.h"
#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "table/crlf.h"
#include "table/failedservers.h"
#include "ui/dialogs/formsetup.h"
#include "ui/dialogs/windowplacement.h"
#include "ui/menutools/modulehttp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"
#include "ui/tray/trayimages.h"
#include "version.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QStatusBar>
#include <cstdio>
#include <unistd.h>

namespace {

QString designCaption()
{
    return QCoreApplication::translate("FormMain", "Qorvin服务器监控[Yelmar工作室]");
}

// How long the status bar tells why a console did not start.
constexpr int consoleMessageMs = 15000;

// The smallest window that still shows the first command buttons and a few rows of the
// result list. A stored size below it is refused, so a bad value cannot hide the window.
constexpr QSize smallestWindowPixels(240, 180);

} // namespace

FormMain::FormMain(QWidget *parent)
    : QMainWindow(parent)
    , m_engine(*this)
    , m_hookups(std::make_unique<MainHookups>(m_engine))
    , m_tray(std::make_unique<MainTray>(m_engine.Settings()))
    , m_endProcess([] {
        std::fflush(nullptr);
        ::_exit(0);
    })
    , TimerTrayFlash(m_tray->TimerTrayFlash)
    , bTrayFlash(m_tray->bTrayFlash)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(designCaption());
    setWindowIcon(TrayPicture(TrayPictureIndex::Program));
    setCentralWidget(new QWidget(this));
    m_buttons = std::make_unique<CommandButtons>(*this, *centralWidget(),
                                                 MainLayout::listLeftPixels(*this));
    m_model = new MonitorTableModel(m_engine.Table(), this);
    LstResult = new ResultList(m_engine.Table(), *m_model, centralWidget());
    connect(LstResult, &ResultList::sorted, this, &FormMain::SetColor);
    connect(LstResult, &ResultList::consoleFailed, this,
            [this](const QString &reason) { statusBar()->showMessage(reason, consoleMessageMs); });
    m_layout = std::make_unique<MainLayout>(*this, *LstResult);
    m_panels = std::make_unique<StatusPanels>(*statusBar());
    statusBar()->setObjectName(QStringLiteral("SB"));
    statusBar()->setSizeGripEnabled(true);
    m_dialogs = std::make_unique<ServerDialogs>(*this, m_engine, *m_hookups);
    m_menus = std::make_unique<MainMenus>(*this, *LstResult, *m_model, *m_dialogs);
    setMinimumSize(smallestWindowPixels);
    new RepaintPacer(*this);
    resize(800, 600);
}

FormMain::~FormMain()
{
    delete m_setup;
    // The widgets go before the members they show: the list view asks its model, and
    // the model the engine's table, until they are gone.
    delete centralWidget();
    delete m_model;
}

void FormMain::Form_Load()
{
    SetIniBaseName(QStringLiteral("VivUrireConfig"));
    loadINI();
    m_hookups->openStores(*this, *this);
    setWindowTitle(QCoreApplication::translate("FormMain", "%1[版本:%2]")
                       .arg(designCaption(), QorvinVersionText()));
    // The line breaks stay outside the texts: a catalogue keeps no carriage return.
    m_engine.SetCaptions(
        windowTitle(),
        QCoreApplication::translate("FormMain", "服务器监控系统") + CrLf
            + QCoreApplication::translate("FormMain", "版本:%1").arg(QorvinVersionText()) + CrLf
            + QCoreApplication::translate("FormMain", "[作者:Yelmar工作室]"));
    // The settings dialog's window owns the icon; it stays hidden until it is opened.
    m_setup = new FormSetup(m_engine.Settings());
    WindowPlacement::follow(*m_setup, this); // opens over the main window while it shows
    m_tray->attach(*m_setup, *m_menus->Menu_System, m_engine.Caption(), m_engine.Tips(),
                   [this] { RestoreFromTray(); });
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
    m_hookups->setServerListLoaded(ModuleDB::Rs.State() == DbState::Open);
    m_engine.Table().iReplyCount = 0;
    m_hookups->startServices(*this, designCaption());
    // The mutes are read with the services' settings.
    m_menus->mutes().refreshRows();
    SetTrayTip(m_engine.Tips());
    connect(&m_menus->mutes(), &MuteCommands::mutesChanged, this,
            [this] { SetTrayTip(m_trayTip); });
    bShowHideTip = true;
    SetPanelText(2, QCoreApplication::translate("FormMain", "SOCKET回应:0/%1")
                        .arg(m_engine.Table().RowCount()));
    SkinList();
}

// --- MonitorScreen ---------------------------------------------------------------------

void FormMain::SetCaption(const QString &text)
{
    setWindowTitle(text);
}

void FormMain::SetTrayTip(const QString &text)
{
    m_trayTip = text;
    // First, so the tip's size limit never cuts it off.
    const QString muted = m_menus->mutes().trayTipLine();
    m_tray->setTip(muted.isEmpty() ? text : muted + CrLf + text);
}

void FormMain::SetStartCaption(const QString &text)
{
    m_buttons->CmdStart->setText(text);
    m_menus->Menu_Start->setText(text);
}

void FormMain::ShowMsg(const QString &text, const QString &title)
{
    m_tray->showAlert(text, title);
}

void FormMain::SetColor()
{
    m_model->setBands(ComputeColorBands(m_engine.Table()));
}

// --- Settings --------------------------------------------------------------------------

void FormMain::loadINI()
{
    m_layout->loadWindowSize();
    ReadMonitorSettings(m_engine.Settings());
    m_layout->loadColumnWidths();
}

void FormMain::SaveINI()
{
    m_layout->saveSizes();
}

// --- Commands --------------------------------------------------------------------------

void FormMain::CmdLoad_Click()
{
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
}

void FormMain::Menu_InUse_Click()
{
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
}

void FormMain::Menu_All_Click()
{
    LoadServerList(m_engine.Table(), m_engine, SelectAllServers());
}

void FormMain::Menu_NoUse_Click()
{
    LoadServerList(m_engine.Table(), m_engine, SelectUnmonitoredServers());
}

void FormMain::CmdListErr_Click()
{
    KeepFailedServers(m_engine.Table());
    SetColor();
}

void FormMain::TimerTrayFlash_Timer()
{
    m_tray->TimerTrayFlash_Timer();
}

void FormMain::RestoreFromTray()
{
    m_tray->stopFlashing();
    setVisible(true);
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    activateWindow();
    setFocus();
}

void FormMain::CmdSetup_Click()
{
    WhenRunIdle(this, [this] { m_setup->showModal(); });
}

void FormMain::Menu_Setup_Click()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    WhenRunIdle(this, [this] { m_setup->showModal(); });
}

void FormMain::SkinList()
{
    m_menus->themes().SkinList();
}

QStringList FormMain::ThemeCaptions() const
{
    return m_menus->themes().captions();
}

void FormMain::Menu_ListThemes_Click(int index)
{
    m_menus->themes().Menu_ListThemes_Click(index);
}

void FormMain::ShowNotice()
{
    m_notice.Show(ModuleHTTP::NoticePageAddress(), QorvinVersionText());
}

void FormMain::CmdExit_Click()
{
    bExitApp = true;
    close();
}

// --- Window events ---------------------------------------------------------------------

void FormMain::closeEvent(QCloseEvent *event)
{
    if (bExitApp) {
        tearDown();
        event->accept();
        return;
    }
    // Closing only hides the window; the program and monitoring go on.
    setWindowState(windowState() | Qt::WindowMinimized);
    if (bShowHideTip) {
        ShowMsg(
            QCoreApplication::translate("FormMain", "我并没有被关闭！而是被最小化到了这里") + CrLf
                + QCoreApplication::translate("FormMain", "如果要退出程序，请右键我！然后选择退出"),
            QCoreApplication::translate("FormMain", "你注意到没？"));
        bShowHideTip = false;
        onActivated();
    }
    event->ignore();
}

void FormMain::tearDown()
{
    ModuleHTTP::OpenUrl(ModuleHTTP::ExitPageAddress());
    m_tray->removeIcon();
    SaveINI();
    m_hookups->closeStores(); // the results of the last runs are written before the end
    // The windows go at once; the process ends next, so nothing runs after them. A
    // deferred delete here could be carried out by a task run still on the stack.
    if (m_setup)
        m_setup->hide();
    hide();
    m_endProcess();
}

void FormMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
    else if (event->type() == QEvent::WindowStateChange)
        onResized();
}

void FormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    onResized();
}

void FormMain::onActivated()
{
    m_tray->stopFlashing();
}

void FormMain::onResized()
{
    // Without a notification area a hidden window could not be brought back, so it
    // then stays minimised in the task bar.
    if ((windowState() & Qt::WindowMinimized) && ModuleTrayIcon::TrayAvailable())
        hide();
    else
        m_layout->fitResultList();
    SetColor();
}
