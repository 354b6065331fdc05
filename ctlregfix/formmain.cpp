#include "formmain.h"

#include "controlcopy.h"
#include "controlfiles.h"
#include "formfonts.h"
#include "regsvr32launcher.h"
#include "toolfolder.h"
#include "wineprefix.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// The tool's texts, Chinese in the source and translated where they are shown.
constexpr const char *kCaption = QT_TRANSLATE_NOOP("CtlRegFix", "VB6.0控件注册补丁 FOR WIN7");
constexpr const char *kPatchButton = QT_TRANSLATE_NOOP("CtlRegFix", "打补丁");
constexpr const char *kAdministratorNote =
    QT_TRANSLATE_NOOP("CtlRegFix", "WIN7 系统必须以管理员权限运行本程序");
// Shown instead of the note when a pass cannot register anything on this machine.
constexpr const char *kNoPrefixNote = QT_TRANSLATE_NOOP("CtlRegFix", "未找到Wine前缀:%1");
constexpr const char *kNoWineNote = QT_TRANSLATE_NOOP("CtlRegFix", "未找到wine程序,控件未能注册");

constexpr const char *kCountLine = QT_TRANSLATE_NOOP("CtlRegFix", "共有: %1个控件需要注册");
constexpr const char *kCopyLine = QT_TRANSLATE_NOOP("CtlRegFix", "复制文件到系统目录:");
constexpr const char *kSourceLine = QT_TRANSLATE_NOOP("CtlRegFix", "原路径:");
// The folder as the Windows programs in the prefix see it.
constexpr const char *kTargetLine =
    QT_TRANSLATE_NOOP("CtlRegFix", "目标路径:C:\\WINDOWS\\system32\\");
constexpr const char *kRegisterLine = QT_TRANSLATE_NOOP("CtlRegFix", "开始注册:regsvr32 ");
constexpr const char *kEndLine = QT_TRANSLATE_NOOP("CtlRegFix", "控件注册完成!");

QString text(const char *source)
{
    return QCoreApplication::translate("CtlRegFix", source);
}

constexpr double kTwipsPerInch = 1440.0;
constexpr qreal kButtonPoints = 36;
constexpr qreal kNotePoints = 15;
constexpr int kNoteLeft = 120;
constexpr int kNoteTop = 2400;
constexpr int kClientWidth = 5595;
constexpr int kClientHeight = 2775;
} // namespace

FormMain::FormMain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(text(kCaption));
    FileList = new QListWidget(this);
    Command1 = new QPushButton(text(kPatchButton), this);
    Command1->setFont(CjkSerifFont(kButtonPoints));
    LstLog = new QListWidget(this);
    LBState = new QLabel(this);
    LBState->setFont(CjkSerifFont(kNotePoints));
    FileList->setObjectName(QStringLiteral("FileList"));
    Command1->setObjectName(QStringLiteral("Command1"));
    LstLog->setObjectName(QStringLiteral("LstLog"));
    LBState->setObjectName(QStringLiteral("LBState"));
    PlaceControls();
    ShowState(text(kAdministratorNote));
    connect(Command1, &QPushButton::clicked, this, &FormMain::Command1_Click);
}

int FormMain::Pixels(int twips) const
{
    return qRound(twips * logicalDpiX() / kTwipsPerInch);
}

void FormMain::PlaceControls()
{
    setFixedSize(Pixels(kClientWidth), Pixels(kClientHeight));
    FileList->setGeometry(Pixels(120), Pixels(120), Pixels(1335), Pixels(930));
    Command1->setGeometry(Pixels(1560), Pixels(120), Pixels(3975), Pixels(960));
    LstLog->setGeometry(Pixels(120), Pixels(1080), Pixels(5415), Pixels(1290));
    LBState->move(Pixels(kNoteLeft), Pixels(kNoteTop));
}

void FormMain::Form_Load()
{
    m_sourceFolder = ToolFolder();
    FileList->clear();
    FileList->addItems(ListControlFiles(m_sourceFolder));
}

void FormMain::ShowState(const QString &text)
{
    // Sized to its text; a text wider than the window (a long prefix path) is shortened in
    // the middle and shown whole as the tooltip.
    const int room = width() - 2 * Pixels(kNoteLeft);
    const QString shown = QFontMetrics(LBState->font()).elidedText(text, Qt::ElideMiddle, room);
    LBState->setText(shown);
    LBState->setToolTip(shown == text ? QString() : text);
    LBState->adjustSize();
}

void FormMain::AddLog(const QString &line)
{
    LstLog->addItem(line);
    LstLog->setCurrentRow(LstLog->count() - 1);
    LstLog->scrollToBottom();
}

void FormMain::Command1_Click()
{
    const WinePrefix prefix = WinePrefix::FromEnvironment(QProcessEnvironment::systemEnvironment());
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    // Without a prefix, starting wine would make a new prefix there; without wine nothing
    // can register. The log reads as usual, the note says why nothing was registered.
    const bool canRegister = prefix.HasSystemFolder() && !wine.isEmpty();
    if (!prefix.HasSystemFolder())
        ShowState(text(kNoPrefixNote).arg(prefix.Root()));
    else if (wine.isEmpty())
        ShowState(text(kNoWineNote));
    else
        ShowState(text(kAdministratorNote));
    const Regsvr32Launcher launcher(wine, prefix.Root());

    // Events run during the copies: a second click waits for this pass to end.
    Command1->setEnabled(false);
    AddLog(text(kCountLine).arg(FileList->count()));
    for (int row = 0; row < FileList->count(); ++row) {
        const QString name = FileList->item(row)->text();
        const QString source = m_sourceFolder + name;
        AddLog(text(kCopyLine) + name);
        AddLog(text(kSourceLine) + source);
        AddLog(text(kTargetLine) + name);
        const QString targetFolder = prefix.SystemFolderFor(source);
        CopyControlLettingEventsRun(source, targetFolder + u'/' + name);
        AddLog(text(kRegisterLine) + name);
        if (canRegister)
            launcher.Start(name, targetFolder);
    }
    AddLog(text(kEndLine));
    Command1->setEnabled(true);
}
