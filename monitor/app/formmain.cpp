#include "app/formmain.h"

#include "app/apppath.h"
#include "app/twips.h"
#include "config/formsetup.h"
#include "config/moduleini.h"
#include "engine/moduleping.h"
#include "store/failedservers.h"
#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/statements.h"
#include "table/numerictext.h"
#include "ui/monitortablemodel.h"
#include "ui/trayimages.h"
#include "version.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

const QString designCaption = QStringLiteral("Qorvin服务器监控[Yelmar工作室]");
const QString crlf = QStringLiteral("\r\n");

// The result list's place in the window, in twips: left and top edges, and the room
// kept free on the right and below it.
constexpr double listLeftTwips = 120;
constexpr double listTopTwips = 1080;
constexpr double listRightMarginTwips = 200;
constexpr double listBottomMarginTwips = 300;

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(QorvinVersionMajor)
        .arg(QorvinVersionMinor)
        .arg(QorvinVersionRevision);
}

// A size in the settings file: a single-precision number, no decimal point when whole.
QString singleText(double value)
{
    return QString::number(double(float(value)), 'g', 7);
}

} // namespace

FormMain::FormMain(QWidget *parent)
    : QMainWindow(parent)
    , m_engine(*this)
{
    setWindowTitle(designCaption);
    setWindowIcon(TrayPicture(TrayPictureIndex::Program));
    setCentralWidget(new QWidget(this));
    m_columnTwips.fill(1000);
    buildButtons();
    buildResultList();
    buildStatusBar();
    buildMenus();
    TimerTrayFlash.setInterval(1000);
    connect(&TimerTrayFlash, &QTimer::timeout, this, &FormMain::TimerTrayFlash_Timer);
    m_endProcess = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };
    resize(800, 600);
}

FormMain::~FormMain()
{
    delete m_setup;
}

void FormMain::buildButtons()
{
    struct ButtonSpec
    {
        QPushButton **button;
        const char16_t *caption;
    };
    const ButtonSpec buttons[] = {
        {&CmdLoad, u"监控列表"},     {&CmdListErr, u"异常服务器"}, {&CmdFind, u"搜索服务器"},
        {&CmdServer, u"添加服务器"}, {&CmdStart, u"开始监控"},     {&CmdSetup, u"系统设置"},
        {&CmdExit, u"退出系统"},
    };
    int x = int(std::lround(listLeftTwips / TwipsPerPixelX(*this)));
    for (const ButtonSpec &entry : buttons) {
        auto *button = new QPushButton(QString::fromUtf16(entry.caption), centralWidget());
        button->setGeometry(x, 16, 96, 40);
        x += 104;
        *entry.button = button;
    }
    connect(CmdLoad, &QPushButton::clicked, this, &FormMain::CmdLoad_Click);
    connect(CmdListErr, &QPushButton::clicked, this, &FormMain::CmdListErr_Click);
    connect(CmdStart, &QPushButton::clicked, this, [this] { m_engine.CmdStart(); });
    connect(CmdExit, &QPushButton::clicked, this, &FormMain::CmdExit_Click);
    // These open windows that are not part of the program yet.
    CmdFind->setEnabled(false);
    CmdServer->setEnabled(false);
    CmdSetup->setEnabled(false);
}

void FormMain::buildResultList()
{
    m_model = new MonitorTableModel(m_engine.table, this);
    LstResult = new QTreeView(centralWidget());
    LstResult->setModel(m_model);
    LstResult->setRootIsDecorated(false);
    LstResult->setUniformRowHeights(true); // keeps 10,000 rows cheap to lay out
    LstResult->setItemsExpandable(false);
    LstResult->setAllColumnsShowFocus(true);
    LstResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstResult->header()->setStretchLastSection(false);
    LstResult->header()->setSectionsMovable(false);
    connect(LstResult->header(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                if (logical < 0 || logical >= int(m_columnTwips.size()))
                    return;
                // Keep the stored twips while the pixel width still matches them, so a
                // width survives load and save unchanged.
                const double tpp = TwipsPerPixelX(*this);
                if (std::lround(m_columnTwips[size_t(logical)] / tpp) != newSize)
                    m_columnTwips[size_t(logical)] = newSize * tpp;
            });
    const double tpp = TwipsPerPixelX(*this);
    for (int i = 0; i < MonitorColumnCount; ++i)
        LstResult->header()->resizeSection(i, int(std::lround(m_columnTwips[size_t(i)] / tpp)));
}

void FormMain::buildStatusBar()
{
    const QString initial[5] = {QStringLiteral("数据库:"), QStringLiteral("回应数:"),
                                QStringLiteral("任务等待开始"), QStringLiteral("SOCKET异常:0"),
                                QStringLiteral("Ping异常:0")};
    const int stretch[5] = {2, 3, 3, 2, 2};
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(initial[i], this);
        panel->setToolTip(initial[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel, stretch[i]);
        m_panels[size_t(i)] = panel;
    }
    statusBar()->setSizeGripEnabled(true);
}

void FormMain::buildMenus()
{
    Menu_System = new QMenu(QStringLiteral("系统菜单"), this);
    Menu_Start = Menu_System->addAction(QStringLiteral("开始监控(&S)"));
    Menu_Setup = Menu_System->addAction(QStringLiteral("系统设置(&E)"));
    Menu_System->addSeparator();
    Menu_Exit = Menu_System->addAction(QStringLiteral("退出系统"));
    connect(Menu_Start, &QAction::triggered, this, [this] { m_engine.CmdStart(); });
    connect(Menu_Exit, &QAction::triggered, this, &FormMain::CmdExit_Click);
    Menu_Setup->setEnabled(false); // the settings dialog is not part of the program yet

    Menu_Right = menuBar()->addMenu(QStringLiteral("服务器选项(&M)"));
    Menu_InUse = Menu_Right->addAction(QStringLiteral("载入已监控(&I)"));
    Menu_All = Menu_Right->addAction(QStringLiteral("载入所有项(&V)"));
    Menu_NoUse = Menu_Right->addAction(QStringLiteral("载入未监控(&N)"));
    connect(Menu_InUse, &QAction::triggered, this, &FormMain::Menu_InUse_Click);
    connect(Menu_All, &QAction::triggered, this, &FormMain::Menu_All_Click);
    connect(Menu_NoUse, &QAction::triggered, this, &FormMain::Menu_NoUse_Click);
}

void FormMain::Form_Load()
{
    m_engine.sWskState = FillWskStateNames();
    SetIniBaseName(QStringLiteral("VivUrireConfig"));
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    loadINI();
    ModuleDB::OpenDB(*this);
    setWindowTitle(designCaption + QStringLiteral("[版本:") + versionText() + u']');
    m_engine.MeCaption = windowTitle();
    // The settings dialog's window owns the icon; it stays hidden until it is opened.
    m_setup = new FormSetup;
    connect(m_setup, &FormSetup::RestoreMainWindowRequested, this, &FormMain::RestoreFromTray);
    connect(m_setup, &FormSetup::SystemMenuRequested, this,
            [this](const QPoint &at) { Menu_System->popup(at); });
    m_tray.AddTrayIcon(m_setup, TrayPicture(TrayPictureIndex::Program), m_engine.MeCaption);
    m_engine.sTips = QStringLiteral("服务器监控系统") + crlf + QStringLiteral("版本:")
                     + versionText() + crlf + QStringLiteral("[作者:Yelmar工作室]");
    m_tray.SetTrayTip(m_setup, m_engine.sTips);
    LoadServerList(m_engine.table, m_engine, SelectMonitoredServers());
    StartWinsock();
    m_engine.table.iReplyCount = 0;
    bShowHideTip = true;
    SetPanelText(2, QStringLiteral("SOCKET回应:0/%1").arg(m_engine.table.RowCount()));
}

// --- MonitorScreen ---------------------------------------------------------------------

void FormMain::SetPanelText(int panel, const QString &text)
{
    if (panel < 1 || panel > 5)
        return;
    m_panels[size_t(panel - 1)]->setText(text);
}

QString FormMain::PanelText(int panel) const
{
    if (panel < 1 || panel > 5)
        return {};
    return m_panels[size_t(panel - 1)]->text();
}

void FormMain::SetCaption(const QString &text)
{
    setWindowTitle(text);
}

void FormMain::SetTrayTip(const QString &text)
{
    m_tray.SetTrayTip(m_setup, text);
}

void FormMain::SetStartCaption(const QString &text)
{
    CmdStart->setText(text);
    Menu_Start->setText(text);
}

void FormMain::ShowMsg(const QString &text, const QString &title)
{
    if (m_engine.settings.bPlaySnd != 0)
        m_sound.PlaySnd(GetAppPath() + QStringLiteral("Sound/NewMessage.wav"));
    m_tray.ShowBalloonTip(m_setup, text, title);
    TimerTrayFlash.start();
}

void FormMain::SetColor()
{
    m_model->SetBands(ComputeColorBands(m_engine.table));
}

// --- Settings --------------------------------------------------------------------------

void FormMain::loadINI()
{
    const double tppX = TwipsPerPixelX(*this);
    const double tppY = TwipsPerPixelY(*this);
    const QString setting = QStringLiteral("SETTING");
    const QString setup = QStringLiteral("SETUP");

    if (const auto h =
            ReadIniInt(setting, QStringLiteral("MAINHEIGHT"), qint32(std::lround(600 * tppY)))) {
        m_heightTwips = *h;
        resize(width(), int(std::lround(*h / tppY)));
    }
    if (const auto w =
            ReadIniInt(setting, QStringLiteral("MAINWIDTH"), qint32(std::lround(800 * tppX)))) {
        m_widthTwips = *w;
        resize(int(std::lround(*w / tppX)), height());
    }
    MonitorSettings &s = m_engine.settings;
    if (const auto v = ReadIniInt(setting, QStringLiteral("ITIMERN"), 30))
        s.iTimerN = *v;
    if (const auto v = ReadIniInt(setting, QStringLiteral("IREPLYLIM"), 5))
        s.iReplyLim = *v;
    if (const auto v = ReadIniInt(setting, QStringLiteral("IPINGLIM"), 5))
        s.iPingLim = *v;
    if (const auto v = ReadIniInt(setup, QStringLiteral("PLAYSND"), 1))
        s.bPlaySnd = *v;
    if (const auto v = ReadIniInt(setup, QStringLiteral("ITIMEOUT"), 10000))
        s.iTimeOut = *v;
    for (int i = 1; i <= MonitorColumnCount; ++i) {
        const auto twips = ReadIniInt(setting, QStringLiteral("LSTRESULT%1").arg(i), 1000);
        if (!twips)
            continue;
        m_columnTwips[size_t(i - 1)] = *twips;
        LstResult->header()->resizeSection(i - 1, int(std::lround(*twips / tppX)));
    }
}

void FormMain::SaveINI()
{
    const QString setting = QStringLiteral("SETTING");
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A size the user did not change is written back as it was read.
        const double tppY = TwipsPerPixelY(*this);
        const double tppX = TwipsPerPixelX(*this);
        const double h =
            std::lround(m_heightTwips / tppY) == height() ? m_heightTwips : height() * tppY;
        const double w =
            std::lround(m_widthTwips / tppX) == width() ? m_widthTwips : width() * tppX;
        WriteIniString(setting, QStringLiteral("MAINHEIGHT"), singleText(h));
        WriteIniString(setting, QStringLiteral("MAINWIDTH"), singleText(w));
    }
    for (int i = 1; i <= MonitorColumnCount; ++i) {
        const double twips = std::nearbyint(m_columnTwips[size_t(i - 1)]); // halves to even
        if (std::fabs(twips) < 2147483647.0)
            WriteIniInt(setting, QStringLiteral("LSTRESULT%1").arg(i), qint32(twips));
    }
}

// --- Commands --------------------------------------------------------------------------

void FormMain::CmdLoad_Click()
{
    LoadServerList(m_engine.table, m_engine, SelectMonitoredServers());
}

void FormMain::Menu_InUse_Click()
{
    LoadServerList(m_engine.table, m_engine, SelectMonitoredServers());
}

void FormMain::Menu_All_Click()
{
    LoadServerList(m_engine.table, m_engine, SelectAllServers());
}

void FormMain::Menu_NoUse_Click()
{
    LoadServerList(m_engine.table, m_engine, SelectUnmonitoredServers());
}

void FormMain::CmdListErr_Click()
{
    KeepFailedServers(m_engine.table);
    SetColor();
}

void FormMain::TimerTrayFlash_Timer()
{
    bTrayFlash = !bTrayFlash;
    m_tray.SetTrayIcon(bTrayFlash ? TrayPictureIndex::Transparent : TrayPictureIndex::Envelope);
}

void FormMain::RestoreFromTray()
{
    TimerTrayFlash.stop();
    m_tray.SetTrayIcon(TrayPictureIndex::Program);
    setVisible(true);
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    activateWindow();
    setFocus();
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
        ShowMsg(QStringLiteral("我并没有被关闭！而是被最小化到了这里") + crlf
                    + QStringLiteral("如果要退出程序，请右键我！然后选择退出"),
                QStringLiteral("你注意到没？"));
        bShowHideTip = false;
        onActivated();
    }
    event->ignore();
}

void FormMain::tearDown()
{
    m_tray.DelTrayIcon();
    SaveINI();
    ModuleDB::CloseDB();
    StopWinsock();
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
    TimerTrayFlash.stop();
    m_tray.SetTrayIcon(TrayPictureIndex::Program);
}

void FormMain::onResized()
{
    // Without a notification area a hidden window could not be brought back, so it
    // then stays minimised in the task bar.
    if ((windowState() & Qt::WindowMinimized) && ModuleTrayIcon::TrayAvailable())
        hide();
    else
        fitResultList();
    SetColor();
}

void FormMain::fitResultList()
{
    const double tppX = TwipsPerPixelX(*this);
    const double tppY = TwipsPerPixelY(*this);
    const int left = int(std::lround(listLeftTwips / tppX));
    const int top = int(std::lround(listTopTwips / tppY));
    const int clientWidth = centralWidget()->width();
    const int clientHeight = centralWidget()->height() + statusBar()->height();
    const int w = clientWidth - int(std::lround(listRightMarginTwips / tppX));
    const int h = clientHeight - top - int(std::lround(listBottomMarginTwips / tppY));
    if (w <= 0 || h <= 0)
        return; // too small: the list keeps its previous size
    LstResult->setGeometry(left, top, w, h);
}
