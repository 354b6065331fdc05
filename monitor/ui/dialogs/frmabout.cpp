/*
 * Builds a fixed-size about box in code. The constructor places heading, texts and buttons at
 * twips coordinates converted to pixels, then calls Form_Load to put in the real title and
 * version; that order matters, because Form_Load writes through the label and button pointers the
 * build steps set. showEvent centres the box and returns the focus to the default button. The
 * system information button starts its program through m_starter, set to the default starter at
 * construction, and a failed start ends in a message box.
 */
#include "ui/dialogs/frmabout.h"

#include "config/twips.h"
#include "platform/programstarter.h"
#include "platform/systeminfo.h"
#include "ui/dialogs/messagebox.h"
#include "ui/tray/trayimages.h"
#include "version.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QString description()
{
    return QCoreApplication::translate(
        "FrmAbout", "qorvinmon 按设定的间隔依次连接列表中每台服务器的 TCP 端口，发送请求文本，"
                    "检查回应中是否含有预期的文字，并 Ping 服务器的地址。连续失败达到设定次数时，"
                    "通知区域的图标弹出提示并闪烁。");
}

QString disclaimer()
{
    return QCoreApplication::translate(
        "FrmAbout",
        "本程序按现状提供，不作任何担保。它只报告本机测到的结果，不能代替完整的监控方案；"
        "请只检测您有权检测的服务器。");
}

QString sysInfoUnavailable()
{
    return QCoreApplication::translate("FrmAbout", "此时系统信息不可用");
}

// Geometry in twips: left, top, width, height.
struct TwipsRect
{
    double left, top, width, height;
};

// Places `widget` at `r`, in twips of its window's screen.
void place(QWidget *widget, const TwipsRect &r)
{
    // There are 1440 twips to the inch, so at 96 dpi a pixel is 15 twips and the icon's 540 by 540
    // becomes 36 by 36 pixels. The horizontal dpi serves both axes.
    const double tpp = TwipsPerPixel(widget->logicalDpiX());
    widget->setGeometry(TwipsToPixels(r.left, tpp), TwipsToPixels(r.top, tpp),
                        TwipsToPixels(r.width, tpp), TwipsToPixels(r.height, tpp));
}

// No pointer to the label is kept: the parent owns it, and it can be found later only by its
// object name, which must be Latin-1.
void addParagraph(QWidget *parent, const QString &text, const char *name, const TwipsRect &r)
{
    auto *paragraph = new QLabel(text, parent);
    paragraph->setObjectName(QString::fromLatin1(name));
    paragraph->setWordWrap(true);
    paragraph->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(paragraph, r);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    // A tool window has no taskbar button; only a close button in its title bar.
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_starter(&DefaultProgramStarter())
{
    setObjectName(QStringLiteral("frmAbout"));
    const double tpp = TwipsPerPixel(logicalDpiX());
    // The same conversion as in place(), so the controls keep their proportions to the box: at 96
    // dpi it is 351 by 236 pixels.
    setFixedSize(TwipsToPixels(5265, tpp), TwipsToPixels(3540, tpp));
    buildHeading();
    buildTexts();
    buildButtons();
    Form_Load();
}

void frmAbout::buildHeading()
{
    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(TrayPicture(TrayPictureIndex::Program).pixmap(32, 32));
    place(picIcon, {240, 240, 540, 540});

    // The text is a placeholder that Form_Load replaces, as it does with the version label below.
    lblTitle = new QLabel(QCoreApplication::translate("FrmAbout", "应用程序标题"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    // Relative to the inherited font, so the title grows with the desktop's setting: 9 points
    // become 13.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    place(lblTitle, {1050, 240, 3885, 480});

    lblVersion = new QLabel(QCoreApplication::translate("FrmAbout", "版本"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    place(lblVersion, {1050, 720, 3885, 345});
}

void frmAbout::buildTexts()
{
    addParagraph(this, description(), "lblDescription", {1050, 1080, 4125, 1290});
    // The etched separator: a sunken line draws the grey and the white stroke.
    auto *line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    // Wider than the box (5654 against 5265 twips), so the window's edge cuts the line off and it
    // spans the whole width.
    place(line1, {0, 2445, 5654, 30});
    addParagraph(this, disclaimer(), "lblDisclaimer", {120, 2520, 3495, 1065});
}

void frmAbout::buildButtons()
{
    cmdOK = new QPushButton(QCoreApplication::translate("FrmAbout", "确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The default button; Esc closes the box through reject(), as 确定 does.
    cmdOK->setDefault(true);
    place(cmdOK, {3720, 2520, 1500, 345});
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QCoreApplication::translate("FrmAbout", "系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Push buttons in a dialog are auto-default. Without this, the button would take over Enter
    // from 确定 whenever it had the focus.
    cmdSysInfo->setAutoDefault(false);
    place(cmdSysInfo, {3720, 3000, 1485, 345});
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

QString frmAbout::applicationTitle()
{
    return QStringLiteral("qorvinmon");
}

void frmAbout::Form_Load()
{
    setWindowTitle(QCoreApplication::translate("FrmAbout", "关于 %1").arg(applicationTitle()));
    lblVersion->setText(
        QCoreApplication::translate("FrmAbout", "版本 %1").arg(QorvinVersionText()));
    lblTitle->setText(applicationTitle());
    cmdOK->setFocus();
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window.
    if (const QScreen *screen = this->screen()) {
        // The frame rectangle includes the title bar, and move() places the frame's corner too, so
        // the box is centred with its decoration.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Repeated at each showing, since the focus may have been left on the other button the last
    // time.
    cmdOK->setFocus();
}

bool frmAbout::StartSysInfo()
{
    return StartSystemInfoProgram(*m_starter);
}

void frmAbout::cmdSysInfo_Click()
{
    if (StartSysInfo())
        return;
    // The box may appear later than the click, as it waits for a task run to end. No callback is
    // passed because nothing depends on the answer.
    ShowMessageBox(this, QMessageBox::NoIcon, applicationTitle(), sysInfoUnavailable());
}
