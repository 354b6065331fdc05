#include "app/formmain.h"

#include "app/historyhookup.h"
#include "app/repaintpacer.h"

#include "config/moduleini.h"
#include "config/privatesettingsfile.h"
#include "config/servicesettings.h"
#include "config/settings.h"
#include "config/twips.h"
#include "engine/whenrunidle.h"
#include "platform/apppath.h"
#include "store/loadserverlist.h"
#include "store/moduledb.h"
#include "store/serverlistcsv.h"
#include "store/statements.h"
#include "table/crlf.h"
#include "table/failedservers.h"
#include "table/numerictext.h"
#include "table/programmercheck.h"
#include "ui/dialogs/formfind.h"
#include "ui/dialogs/formimportpreview.h"
#include "ui/dialogs/forminfo.h"
#include "ui/dialogs/formserver.h"
#include "ui/dialogs/formserveredit.h"
#include "ui/dialogs/formsetup.h"
#include "ui/dialogs/frmabout.h"
#include "ui/dialogs/messagebox.h"
#include "ui/menutools/modulehttp.h"
#include "ui/resultlist/monitortablemodel.h"
#include "ui/resultlist/resultlist.h"
#include "ui/skin/moduleskin.h"
#include "ui/skin/skinfolder.h"
#include "ui/tray/trayimages.h"
#include "version.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

const QString designCaption = QStringLiteral("Qorvin服务器监控[Yelmar工作室]");
// How long the status bar tells why a console did not start.
constexpr int consoleMessageMs = 15000;
// The theme menu's only entry while the skin folder holds no file.
const QString themeListCaption = QStringLiteral("主题列表");

// The result list's place in the window, in twips: left and top edges, and the room
// kept free on the right and below it.
constexpr double listLeftTwips = 120;
constexpr double listTopTwips = 1080;
constexpr double listRightMarginTwips = 200;
constexpr double listBottomMarginTwips = 300;

// The smallest window that still shows the first command buttons and a few rows of the
// result list. A stored size below it is refused, so a bad value cannot hide the window.
constexpr QSize smallestWindowPixels(240, 180);

// A row's texts as the dialogs get them; found is false for a position without a row.
struct RowCopy
{
    bool found = false;
    QString id;
    ServerFields fields;
    QString received; // the data last received, kept in the reply cell's tooltip
};

// nullopt when the table has no rows, which opens no dialog.
std::optional<RowCopy> copyRow(const MonitorTable &table, int position)
{
    if (table.RowCount() == 0)
        return std::nullopt;
    RowCopy copy;
    // Without such a row the dialog keeps its defaults and still opens.
    if (!table.Row(position))
        return copy;
    auto text = [&](Column column) { return table.CellText(position, column).value_or(QString()); };
    copy.found = true;
    copy.id = text(Column::ID);
    copy.fields = {text(Column::DisplayName), text(Column::IPAddress),
                   text(Column::Port),        text(Column::PostData),
                   text(Column::ReplyData),   table.IsTicked(position).value_or(false)};
    copy.received = table.CellToolTip(position, Column::ReplyData).value_or(QString());
    return copy;
}

} // namespace

FormMain::FormMain(QWidget *parent)
    : QMainWindow(parent)
    , m_engine(*this)
    , m_services(m_engine,
                 [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); })
{
    setObjectName(QStringLiteral("FormMain"));
    TimerTrayFlash.setObjectName(QStringLiteral("TimerTrayFlash"));
    setWindowTitle(designCaption);
    setWindowIcon(TrayPicture(TrayPictureIndex::Program));
    setCentralWidget(new QWidget(this));
    m_columnTwips.fill(SettingsKey::DefaultColumnTwips);
    buildButtons();
    buildResultList();
    buildStatusBar();
    buildMenus();
    setMinimumSize(smallestWindowPixels);
    new RepaintPacer(*this);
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
    // The widgets go before the members they show: the list view asks its model, and
    // the model the engine's table, until they are gone.
    delete centralWidget();
    delete m_model;
}

void FormMain::buildButtons()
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
    int x = int(std::lround(listLeftTwips / twipsPerPixelX()));
    for (const ButtonSpec &entry : buttons) {
        auto *button = new QPushButton(QString::fromUtf16(entry.caption), centralWidget());
        button->setObjectName(QString::fromUtf16(entry.name));
        button->setGeometry(x, 16, 96, 40);
        x += 104;
        *entry.button = button;
    }
    connect(CmdLoad, &QPushButton::clicked, this, &FormMain::CmdLoad_Click);
    connect(CmdListErr, &QPushButton::clicked, this, &FormMain::CmdListErr_Click);
    connect(CmdStart, &QPushButton::clicked, this, [this] { m_engine.CmdStart(); });
    connect(CmdExit, &QPushButton::clicked, this, &FormMain::CmdExit_Click);
    connect(CmdServer, &QPushButton::clicked, this, &FormMain::ShowAddServer);
    connect(CmdFind, &QPushButton::clicked, this, &FormMain::ShowFind);
    connect(CmdSetup, &QPushButton::clicked, this, &FormMain::CmdSetup_Click);
}

void FormMain::buildResultList()
{
    m_model = new MonitorTableModel(m_engine.Table(), this);
    LstResult = new ResultList(m_engine.Table(), *m_model, centralWidget());
    connect(LstResult, &ResultList::Sorted, this, &FormMain::SetColor);
    connect(LstResult, &ResultList::ConsoleFailed, this,
            [this](const QString &reason) { statusBar()->showMessage(reason, consoleMessageMs); });
    connect(LstResult, &ResultList::MenuRequested, this,
            [this](const QPoint &at) { Menu_Right->popup(at); });
    connect(LstResult->header(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                if (logical < 0 || logical >= int(m_columnTwips.size()))
                    return;
                // Keep the stored twips while the pixel width still matches them, so a
                // width survives load and save unchanged. A column at its default width
                // (grown where its caption needs more) stores the design width.
                const double tpp = twipsPerPixelX();
                if (LstResult->ShowsDefaultWidth(logical))
                    m_columnTwips[size_t(logical)] = SettingsKey::DefaultColumnTwips;
                else if (std::lround(m_columnTwips[size_t(logical)] / tpp) != newSize)
                    m_columnTwips[size_t(logical)] = newSize * tpp;
            });
    for (int i = 0; i < MonitorColumnCount; ++i)
        LstResult->ShowDefaultWidth(i, defaultColumnPixels());
}

int FormMain::defaultColumnPixels() const
{
    return TwipsToPixels(SettingsKey::DefaultColumnTwips, twipsPerPixelX());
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
        m_panelTexts[size_t(i)] = initial[i];
    }
    m_panelPace.setSingleShot(true);
    m_panelPace.setInterval(RepaintPacer::IntervalMs);
    connect(&m_panelPace, &QTimer::timeout, this, [this] {
        if (!m_panelsBehind)
            return;
        showPanelTexts();
        m_panelPace.start();
    });
    statusBar()->setObjectName(QStringLiteral("SB"));
    statusBar()->setSizeGripEnabled(true);
}

void FormMain::buildMenus()
{
    Menu_System = new QMenu(QStringLiteral("系统菜单"), this);
    Menu_Start = Menu_System->addAction(QStringLiteral("开始监控(&S)"));
    Menu_Setup = Menu_System->addAction(QStringLiteral("系统设置(&E)"));
    Menu_System->addSeparator();
    Menu_Exit = Menu_System->addAction(QStringLiteral("退出系统"));
    Menu_System->setObjectName(QStringLiteral("Menu_System"));
    Menu_Start->setObjectName(QStringLiteral("Menu_Start"));
    Menu_Setup->setObjectName(QStringLiteral("Menu_Setup"));
    Menu_Exit->setObjectName(QStringLiteral("Menu_Exit"));
    connect(Menu_Start, &QAction::triggered, this, [this] { m_engine.CmdStart(); });
    connect(Menu_Exit, &QAction::triggered, this, &FormMain::CmdExit_Click);
    connect(Menu_Setup, &QAction::triggered, this, &FormMain::Menu_Setup_Click);

    buildServerMenu();
    buildThemeMenu();
    buildHelpMenu();
    connectDialogCommands();
}

QAction *FormMain::addMenuAction(QMenu *menu, QAction *&action, const char16_t *name,
                                 const char16_t *caption)
{
    action = menu->addAction(QString::fromUtf16(caption));
    action->setObjectName(QString::fromUtf16(name));
    return action;
}

void FormMain::buildServerMenu()
{
    // The server menu: in the menu bar and, at the pointer, over the result list.
    Menu_Right = menuBar()->addMenu(QStringLiteral("服务器选项(&M)"));
    Menu_Right->setObjectName(QStringLiteral("Menu_Right"));
    addMenuAction(Menu_Right, Menu_InfoServer, u"Menu_InfoServer", u"查看服务器(&I)");
    addMenuAction(Menu_Right, Menu_History, u"Menu_History", u"历史记录(&H)");
    Menu_History->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addMenuAction(Menu_Right, Menu_Availability, u"Menu_Availability", u"可用率报表");
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_AddServer, u"Menu_AddServer", u"添加服务器(&A)");
    addMenuAction(Menu_Right, Menu_EditServer, u"Menu_EditServer", u"编辑服务器(&E)");
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_Find, u"Menu_Find", u"搜索服务器(&F)");
    addMenuAction(Menu_Right, Menu_InUse, u"Menu_InUse", u"载入已监控(&I)");
    addMenuAction(Menu_Right, Menu_NoUse, u"Menu_NoUse", u"载入未监控(&N)");
    addMenuAction(Menu_Right, Menu_All, u"Menu_All", u"载入所有项(&V)");
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_TelnetTest, u"Menu_TelnetTest", u"Telnet命令测试");
    addMenuAction(Menu_Right, Menu_PingTest, u"Menu_PingTest", u"Ping 命令测试");
    Menu_Right->addSeparator();
    addMenuAction(Menu_Right, Menu_ExportServers, u"Menu_ExportServers", u"导出服务器列表...");
    addMenuAction(Menu_Right, Menu_ImportServers, u"Menu_ImportServers", u"导入服务器列表...");
    connect(Menu_ExportServers, &QAction::triggered, this, &FormMain::Menu_ExportServers_Click);
    connect(Menu_ImportServers, &QAction::triggered, this, &FormMain::Menu_ImportServers_Click);
    connect(Menu_InUse, &QAction::triggered, this, &FormMain::Menu_InUse_Click);
    connect(Menu_All, &QAction::triggered, this, &FormMain::Menu_All_Click);
    connect(Menu_NoUse, &QAction::triggered, this, &FormMain::Menu_NoUse_Click);
    connect(Menu_TelnetTest, &QAction::triggered, LstResult, &ResultList::Menu_TelnetTest_Click);
    connect(Menu_PingTest, &QAction::triggered, LstResult, &ResultList::Menu_PingTest_Click);

    // The same menu serves the menu bar and the list, so both offer the row items only
    // while a row is current.
    connect(LstResult->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FormMain::updateRowItems);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FormMain::updateRowItems);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &FormMain::updateRowItems);
    connect(Menu_Right, &QMenu::aboutToShow, this, &FormMain::updateRowItems);
    updateRowItems();
}

void FormMain::updateRowItems()
{
    const bool haveRow = LstResult->SelectedPosition().has_value();
    for (QAction *item :
         {Menu_InfoServer, Menu_History, Menu_EditServer, Menu_TelnetTest, Menu_PingTest})
        item->setEnabled(haveRow);
}

void FormMain::buildHelpMenu()
{
    Menu_Help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    Menu_Help->setObjectName(QStringLiteral("Menu_Help"));
    addMenuAction(Menu_Help, Menu_HelpWeb, u"Menu_HelpWeb", u"系统帮助");
    addMenuAction(Menu_Help, Menu_Check, u"Menu_Check", u"检查更新");
    addMenuAction(Menu_Help, Menu_About, u"Menu_About", u"关于本软件");
    Menu_Help->addSeparator();
    // An information entry, not a command.
    addMenuAction(Menu_Help, Menu_Tips, u"Menu_Tips", u"提示:右键点击服务器打开服务器选项");
    Menu_Tips->setEnabled(false);
    connect(Menu_HelpWeb, &QAction::triggered, this, &FormMain::Menu_HelpWeb_Click);
    connect(Menu_About, &QAction::triggered, this, &FormMain::Menu_About_Click);
}

// The commands that open the server dialogs and the notice window, one slot each.
void FormMain::connectDialogCommands()
{
    connect(Menu_InfoServer, &QAction::triggered, this, &FormMain::Menu_InfoServer_Click);
    connect(Menu_History, &QAction::triggered, this, &FormMain::Menu_History_Click);
    connect(Menu_Availability, &QAction::triggered, this, [this] {
        if (m_history)
            m_history->ShowAvailability();
    });
    connect(Menu_AddServer, &QAction::triggered, this, &FormMain::Menu_AddServer_Click);
    connect(Menu_EditServer, &QAction::triggered, this, &FormMain::Menu_EditServer_Click);
    connect(Menu_Find, &QAction::triggered, this, &FormMain::Menu_Find_Click);
    connect(Menu_Check, &QAction::triggered, this, &FormMain::Menu_Check_Click);
    connect(LstResult, &ResultList::DetailRequested, this, &FormMain::LstResult_DblClick);
}

// Without a current row the dialogs open with their defaults; without rows, not at all.
void FormMain::LstResult_DblClick()
{
    ShowServerInfo(LstResult->SelectedPosition().value_or(0));
}

void FormMain::Menu_InfoServer_Click()
{
    LstResult_DblClick();
}

void FormMain::Menu_History_Click()
{
    const int position = LstResult->SelectedPosition().value_or(0);
    const auto id = m_engine.Table().CellText(position, Column::ID);
    if (m_history && id)
        m_history->ShowHistory(id->toInt(), this);
}

void FormMain::Menu_AddServer_Click()
{
    ShowAddServer();
}

void FormMain::Menu_EditServer_Click()
{
    // An edit without a server would save nothing under ID 0.
    if (const auto position = LstResult->SelectedPosition())
        ShowServerEdit(*position);
}

void FormMain::Menu_Find_Click()
{
    ShowFind();
}

void FormMain::Menu_Check_Click()
{
    ShowNotice();
}

void FormMain::Menu_HelpWeb_Click()
{
    ModuleHTTP::OpenUrl(ModuleHTTP::HelpPageAddress());
}

void FormMain::Menu_About_Click()
{
    WhenRunIdle(this, [this] {
        frmAbout about(this);
        about.exec();
    });
}

void FormMain::buildThemeMenu()
{
    Menu_Theme = menuBar()->addMenu(QStringLiteral("主题(&T)"));
    Menu_Theme->setObjectName(QStringLiteral("Menu_Theme"));
    QAction *first = Menu_Theme->addAction(themeListCaption);
    first->setObjectName(QStringLiteral("Menu_ListThemes"));
    first->setEnabled(false);
    Menu_ListThemes.push_back(first);
}

void FormMain::Form_Load()
{
    SetIniBaseName(QStringLiteral("VivUrireConfig"));
    ModuleDB::sDBPath = GetAppPath() + QStringLiteral("ServerList.mdb");
    loadINI();
    ModuleDB::OpenDB(*this);
    m_history = std::make_unique<HistoryHookup>(m_engine, statusBar(), this);
    setWindowTitle(designCaption + QStringLiteral("[版本:") + QorvinVersionText() + u']');
    m_engine.SetCaptions(windowTitle(), QStringLiteral("服务器监控系统") + CrLf
                                            + QStringLiteral("版本:") + QorvinVersionText() + CrLf
                                            + QStringLiteral("[作者:Yelmar工作室]"));
    // The settings dialog's window owns the icon; it stays hidden until it is opened.
    m_setup = new FormSetup(m_engine.Settings());
    connect(m_setup, &FormSetup::RestoreMainWindowRequested, this, &FormMain::RestoreFromTray);
    connect(m_setup, &FormSetup::SystemMenuRequested, this,
            [this](const QPoint &at) { Menu_System->popup(at); });
    m_tray.AddTrayIcon(m_setup, TrayPicture(TrayPictureIndex::Program), m_engine.Caption());
    m_tray.SetStatusNotifierMenu(Menu_System);
    m_tray.SetTrayTip(m_setup, m_engine.Tips());
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
    m_services.setServerListLoaded(ModuleDB::Rs.State() == DbState::Open);
    m_engine.Table().iReplyCount = 0;
    const ServiceSettings services = ReadServiceSettings();
    QStringList refused = m_services.Start(services);
    bool notPrivate = false;
    if (const QString privacy = KeepSettingsFilePrivate(GetIniPath(), services, notPrivate);
        notPrivate)
        refused << privacy;
    if (!refused.isEmpty()) {
        // Shown once the window is up: the load sequence runs before it is.
        QTimer::singleShot(0, this, [this, refused] {
            ShowMessageBox(this, QMessageBox::Warning, designCaption, refused.join(u'\n'));
        });
    }
    bShowHideTip = true;
    SetPanelText(2, QStringLiteral("SOCKET回应:0/%1").arg(m_engine.Table().RowCount()));
    SkinList();
}

// --- MonitorScreen ---------------------------------------------------------------------

void FormMain::SetPanelText(int panel, const QString &text)
{
    if (!QORVIN_EXPECT(panel >= 1 && panel <= 5))
        return;
    m_panelTexts[size_t(panel - 1)] = text;
    // A new text lays the status bar out again, and a task run changes the reply panel at
    // every reply: the labels take their texts at most about 30 times a second, the first
    // change at once and the last one when the interval is over.
    if (m_panelPace.isActive()) {
        m_panelsBehind = true;
        return;
    }
    showPanelTexts();
    m_panelPace.start();
}

void FormMain::showPanelTexts()
{
    m_panelsBehind = false;
    for (size_t i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setText(m_panelTexts[i]);
}

QString FormMain::PanelText(int panel) const
{
    if (!QORVIN_EXPECT(panel >= 1 && panel <= 5))
        return {};
    return m_panelTexts[size_t(panel - 1)];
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
    if (m_engine.Settings().bPlaySnd != 0)
        m_sound.PlaySnd(GetAppPath() + QStringLiteral("Sound/NewMessage.wav"));
    m_tray.ShowBalloonTip(m_setup, text, title);
    // Restarting a running timer would put its next tick off again, so alerts that come
    // faster than the blink would hold the icon still.
    if (!TimerTrayFlash.isActive())
        TimerTrayFlash.start();
}

void FormMain::SetColor()
{
    m_model->SetBands(ComputeColorBands(m_engine.Table()));
}

// --- Settings --------------------------------------------------------------------------

double FormMain::twipsPerPixelX() const
{
    return TwipsPerPixel(logicalDpiX());
}

double FormMain::twipsPerPixelY() const
{
    return TwipsPerPixel(logicalDpiY());
}

void FormMain::loadINI()
{
    const double tppX = twipsPerPixelX();
    const double tppY = twipsPerPixelY();
    // A size the window cannot take (0 from an empty or non-numeric value, anything below
    // its minimum) is refused: the window keeps its size and exit stores the real one.
    if (const auto h = ReadMainHeightTwips(tppY); h && TwipsToPixels(*h, tppY) >= minimumHeight()) {
        m_heightTwips = *h;
        resize(width(), TwipsToPixels(*h, tppY));
    }
    if (const auto w = ReadMainWidthTwips(tppX); w && TwipsToPixels(*w, tppX) >= minimumWidth()) {
        m_widthTwips = *w;
        resize(TwipsToPixels(*w, tppX), height());
    }
    ReadMonitorSettings(m_engine.Settings());
    for (int i = 1; i <= MonitorColumnCount; ++i) {
        const auto twips = ReadColumnTwips(i);
        if (!twips)
            continue;
        // The design width, as every earlier exit stored it, is the default: shown
        // grown where the caption needs more.
        if (*twips == SettingsKey::DefaultColumnTwips) {
            LstResult->ShowDefaultWidth(i - 1, defaultColumnPixels());
            m_columnTwips[size_t(i - 1)] = *twips;
            continue;
        }
        // The header refuses some widths (a negative one): only a width the column
        // really takes is kept for the exit to store.
        const int pixels = TwipsToPixels(*twips, tppX);
        LstResult->header()->resizeSection(i - 1, pixels);
        if (LstResult->header()->sectionSize(i - 1) == pixels)
            m_columnTwips[size_t(i - 1)] = *twips;
    }
}

void FormMain::SaveINI()
{
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A size the user did not change is written back as it was read.
        const double tppY = twipsPerPixelY();
        const double tppX = twipsPerPixelX();
        const double h =
            TwipsToPixels(m_heightTwips, tppY) == height() ? m_heightTwips : height() * tppY;
        const double w =
            TwipsToPixels(m_widthTwips, tppX) == width() ? m_widthTwips : width() * tppX;
        WriteMainSizeTwips(h, w);
    }
    for (int i = 1; i <= MonitorColumnCount; ++i)
        WriteColumnTwips(i, m_columnTwips[size_t(i - 1)]);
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

// --- Server dialogs --------------------------------------------------------------------

void FormMain::loadServerList(const SqlCommand &command)
{
    LoadServerList(m_engine.Table(), m_engine, command);
}

void FormMain::ShowAddServer()
{
    WhenRunIdle(this, [this] {
        FormServer dialog([this](const SqlCommand &command) { loadServerList(command); }, this);
        dialog.exec();
    });
}

void FormMain::ShowFind()
{
    WhenRunIdle(this, [this] {
        FormFind dialog([this](const SqlCommand &command) { loadServerList(command); }, this);
        dialog.exec();
    });
}

void FormMain::ShowServerInfo(int position)
{
    // The texts are taken now: the table may change before and while the dialog shows.
    const std::optional<RowCopy> row = copyRow(m_engine.Table(), position);
    if (!row)
        return;
    auto show = [this, row = *row] {
        FormInfo dialog(this);
        if (row.found) {
            ServerFields fields = row.fields;
            fields.ReplyData = row.received; // the data last received, not the expected
            dialog.SetServer(fields);
            if (m_history) {
                dialog.EnableHistory();
                connect(&dialog, &FormInfo::HistoryRequested, this, [this, &dialog, id = row.id] {
                    m_history->ShowHistory(id.toInt(), &dialog);
                });
            }
        }
        dialog.exec();
    };
    WhenRunIdle(this, show);
}

void FormMain::ShowServerEdit(int position)
{
    const std::optional<RowCopy> row = copyRow(m_engine.Table(), position);
    if (!row)
        return;
    auto show = [this, row = *row] {
        FormServerEdit dialog([this](const SqlCommand &command) { loadServerList(command); }, this);
        if (row.found)
            dialog.SetServer(row.id, row.fields);
        dialog.exec();
    };
    WhenRunIdle(this, show);
}

namespace {

// The file the user picks for a server list, empty when the dialog is cancelled.
QString askServerListFile(QWidget *parent, const QString &name, const QString &title,
                          QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, title, QString(), QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    dialog.setObjectName(name);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(QStringLiteral("ServerList.csv"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void FormMain::Menu_ExportServers_Click()
{
    WhenRunIdle(this, [this] {
        const QString path =
            askServerListFile(this, QStringLiteral("FileDialogExportServers"),
                              QStringLiteral("导出服务器列表"), QFileDialog::AcceptSave);
        if (!path.isEmpty())
            ExportServersTo(path);
    });
}

void FormMain::Menu_ImportServers_Click()
{
    WhenRunIdle(this, [this] {
        const QString path =
            askServerListFile(this, QStringLiteral("FileDialogImportServers"),
                              QStringLiteral("导入服务器列表"), QFileDialog::AcceptOpen);
        if (!path.isEmpty())
            ImportServersFrom(path);
    });
}

bool FormMain::ExportServersTo(const QString &path)
{
    QString error;
    const QByteArray bytes = ExportServerList(error);
    QSaveFile file(path);
    if (error.isEmpty()
        && !(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()))
        error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
    if (!error.isEmpty())
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("导出服务器列表"), error);
    return error.isEmpty();
}

bool FormMain::ImportServersFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("导入服务器列表"),
                       QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
        return false;
    }
    FormImportPreview preview(PlanServerImport(file.readAll()), QFileInfo(path).fileName(), this);
    if (preview.exec() != QDialog::Accepted)
        return false;
    LoadServerList(m_engine.Table(), m_engine, SelectMonitoredServers());
    return true;
}

void FormMain::CmdSetup_Click()
{
    WhenRunIdle(this, [this] { m_setup->ShowModal(); });
}

void FormMain::Menu_Setup_Click()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    WhenRunIdle(this, [this] { m_setup->ShowModal(); });
}

void FormMain::SkinList()
{
    m_themeFiles = SkinFileNames();
    // Entry 0 stays, as the placeholder when there is no file; the rest are made anew.
    while (Menu_ListThemes.size() > 1) {
        delete Menu_ListThemes.back();
        Menu_ListThemes.pop_back();
    }
    // A file name is shown as it is: an ampersand in it marks no shortcut key.
    const auto caption = [](QString name) { return name.replace(u'&', QStringLiteral("&&")); };
    QAction *first = Menu_ListThemes.front();
    first->setText(m_themeFiles.isEmpty() ? themeListCaption : caption(m_themeFiles.front()));
    first->setEnabled(!m_themeFiles.isEmpty());
    for (qsizetype i = 1; i < m_themeFiles.size(); ++i) {
        QAction *entry = Menu_Theme->addAction(caption(m_themeFiles[i]));
        entry->setObjectName(QStringLiteral("Menu_ListThemes"));
        Menu_ListThemes.push_back(entry);
    }
    for (size_t i = 0; i < Menu_ListThemes.size(); ++i) {
        QAction *entry = Menu_ListThemes[i];
        disconnect(entry, &QAction::triggered, this, nullptr);
        connect(entry, &QAction::triggered, this, [this, i] { Menu_ListThemes_Click(int(i)); });
    }
}

QStringList FormMain::ThemeCaptions() const
{
    QStringList captions;
    for (const QAction *entry : Menu_ListThemes)
        captions << entry->text();
    return captions;
}

void FormMain::Menu_ListThemes_Click(int index)
{
    if (!QORVIN_EXPECT(index >= 0 && size_t(index) < Menu_ListThemes.size()))
        return;
    // The placeholder of an empty skin folder names no file.
    if (index >= m_themeFiles.size())
        return;
    const QString &fileName = m_themeFiles[index];
    AttachSkinFile(fileName);
    WriteSkinName(fileName);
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
        ShowMsg(QStringLiteral("我并没有被关闭！而是被最小化到了这里") + CrLf
                    + QStringLiteral("如果要退出程序，请右键我！然后选择退出"),
                QStringLiteral("你注意到没？"));
        bShowHideTip = false;
        onActivated();
    }
    event->ignore();
}

void FormMain::tearDown()
{
    ModuleHTTP::OpenUrl(ModuleHTTP::ExitPageAddress());
    m_tray.DelTrayIcon();
    SaveINI();
    m_history.reset(); // the results of the last runs are written before the end
    ModuleDB::CloseDB();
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
    const double tppX = twipsPerPixelX();
    const double tppY = twipsPerPixelY();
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
