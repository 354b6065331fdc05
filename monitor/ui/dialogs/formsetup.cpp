#include "ui/dialogs/formsetup.h"

#include "config/languagesetting.h"
#include "config/settings.h"
#include "config/setupsave.h"
#include "config/twips.h"
#include "engine/whenrunidle.h"
#include "ui/dialogs/windowplacement.h"
#include "ui/skin/moduleskin.h"
#include "ui/skin/skinfolder.h"
#include "ui/tray/traymessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <cmath>

namespace {

QString saveFailedTitle()
{
    return QCoreApplication::translate("FormSetup", "保存配置文件失败！");
}

// The client area, in twips.
constexpr int clientWidthTwips = 3825;
// The language row below the designed rows makes the dialog one row taller.
constexpr int languageRowTwips = 480;
constexpr int clientHeightTwips = 3825 + languageRowTwips;

// Columns of the rows inside the frame, in twips from the frame's left edge.
constexpr int labelLeft = 240;
constexpr int labelWidth = 1455;
constexpr int fieldLeft = 1740;
constexpr int fieldWidth = 1605;
constexpr int rowHeight = 315;
// The frame's place in the client area; the rows are given in client coordinates.
constexpr int frameLeft = 120;
constexpr int frameTop = 60;
constexpr int frameWidth = 3585;
constexpr int frameHeight = 3075 + languageRowTwips;

} // namespace

FormSetup::FormSetup(MonitorSettings &running, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_running(running)
{
    setObjectName(QStringLiteral("FormSetup"));
    // Centred on the screen until the main window says where it is.
    WindowPlacement::follow(*this, nullptr);
    setWindowTitle(QCoreApplication::translate("FormSetup", "系统配置"));
    buildControls();
    SkinList();
    loadINI();
}

void FormSetup::setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) const
{
    // The two axes are converted separately, since the horizontal and the vertical dpi can differ.
    const double tppX = TwipsPerPixel(logicalDpiX());
    const double tppY = TwipsPerPixel(logicalDpiY());
    widget->setGeometry(TwipsToPixels(left, tppX), TwipsToPixels(top, tppY),
                        TwipsToPixels(width, tppX), TwipsToPixels(height, tppY));
}

void FormSetup::buildControls()
{
    setFixedSize(TwipsToPixels(clientWidthTwips, TwipsPerPixel(logicalDpiX())),
                 TwipsToPixels(clientHeightTwips, TwipsPerPixel(logicalDpiY())));

    Frame1 = new QGroupBox(QCoreApplication::translate("FormSetup", "监控选项"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setTwipsGeometry(Frame1, frameLeft, frameTop, frameWidth, frameHeight);
    buildLabels();
    buildNumberBoxes();
    buildSkinAndSound();
    buildLanguage();
    buildButtons();

    // Keyboard order of the controls that take the focus.
    QWidget *const order[] = {TextTimerN, TextReplyLim, TextPingLim, CheckSnd,     CmdSave,
                              CmdCancel,  ComboSkin,    TextTimeOut, ComboLanguage};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void FormSetup::buildLabels()
{
    struct Row
    {
        QLabel **label;
        const char16_t *labelName;
        const char *caption;
        int top;
    };
    const Row rows[] = {
        {&Label1, u"Label1", QT_TRANSLATE_NOOP("FormSetup", "循环任务间隔:"), 360},
        {&Label2, u"Label2", QT_TRANSLATE_NOOP("FormSetup", "POST报警阀值:"), 840},
        {&Label3, u"Label3", QT_TRANSLATE_NOOP("FormSetup", "PING报警阀值:"), 1320},
        {&Label5, u"Label5", QT_TRANSLATE_NOOP("FormSetup", "SOCKET超时:"), 1800},
        {&Label4, u"Label4", QT_TRANSLATE_NOOP("FormSetup", "系统默认皮肤:"), 2280},
    };
    for (const Row &row : rows) {
        auto *label = new QLabel(QCoreApplication::translate("FormSetup", row.caption), Frame1);
        label->setObjectName(QString::fromUtf16(row.labelName));
        setTwipsGeometry(label, labelLeft, row.top - frameTop, labelWidth, rowHeight);
        *row.label = label;
    }
}

void FormSetup::buildNumberBoxes()
{
    struct Field
    {
        QLineEdit **edit;
        const char16_t *name;
        const char16_t *designText;
        int top;
        const char *unitTip; // the box's unit, which its label does not name
    };
    const Field fields[] = {
        {&TextTimerN, u"TextTimerN", u"30", 360,
         QT_TRANSLATE_NOOP(
             "FormSetup",
             "单位：秒\n一次任务结束后到下一次开始的倒计时；两次任务开始相隔约为此值加 1 秒。")},
        {&TextReplyLim, u"TextReplyLim", u"5", 840,
         QT_TRANSLATE_NOOP("FormSetup", "单位：次\nSOCKET 连续失败达到此次数时报警。")},
        {&TextPingLim, u"TextPingLim", u"3", 1320,
         QT_TRANSLATE_NOOP("FormSetup", "单位：次\nPING 连续失败达到此次数时报警。")},
        {&TextTimeOut, u"TextTimeOut", u"1000", 1800,
         QT_TRANSLATE_NOOP("FormSetup", "单位：毫秒\n等待服务器回应的最长时间。")},
    };
    for (const Field &field : fields) {
        auto *edit = new QLineEdit(QString::fromUtf16(field.designText), Frame1);
        edit->setObjectName(QString::fromUtf16(field.name));
        edit->setToolTip(QCoreApplication::translate("FormSetup", field.unitTip));
        setTwipsGeometry(edit, fieldLeft, field.top - frameTop, fieldWidth, rowHeight);
        *field.edit = edit;
    }
}

void FormSetup::buildSkinAndSound()
{
    ComboSkin = new QComboBox(Frame1);
    ComboSkin->setObjectName(QStringLiteral("ComboSkin"));
    // A name that is not in the folder can be shown and typed, as the settings file may
    // hold one.
    ComboSkin->setEditable(true);
    ComboSkin->setInsertPolicy(QComboBox::NoInsert);
    setTwipsGeometry(ComboSkin, fieldLeft, 2280 - frameTop, fieldWidth, rowHeight);
    connect(ComboSkin, &QComboBox::currentTextChanged, this, &FormSetup::previewSkin);
    connect(ComboSkin, &QComboBox::activated, this, &FormSetup::previewSkin);

    CheckSnd = new QCheckBox(QCoreApplication::translate("FormSetup", "新消息播放提示音"), Frame1);
    CheckSnd->setObjectName(QStringLiteral("CheckSnd"));
    setTwipsGeometry(CheckSnd, labelLeft, 2760 - frameTop, labelWidth + fieldWidth, rowHeight);
}

void FormSetup::buildLanguage()
{
    LabelLanguage = new QLabel(QCoreApplication::translate("FormSetup", "界面语言:"), Frame1);
    LabelLanguage->setObjectName(QStringLiteral("LabelLanguage"));
    setTwipsGeometry(LabelLanguage, labelLeft, 3240 - frameTop, labelWidth, rowHeight);
    ComboLanguage = new QComboBox(Frame1);
    ComboLanguage->setObjectName(QStringLiteral("ComboLanguage"));
    // The values of [SETUP] LANGUAGE; each language is named in itself.
    ComboLanguage->addItem(QCoreApplication::translate("FormSetup", "自动"),
                           QStringLiteral("auto"));
    ComboLanguage->addItem(QStringLiteral("中文"), QStringLiteral("zh_CN"));
    ComboLanguage->addItem(QStringLiteral("English"), QStringLiteral("en"));
    ComboLanguage->setToolTip(QCoreApplication::translate(
        "FormSetup", "下次启动时生效。\n自动：系统区域设置为英文（LANG 等以 en 开头）时用英文，"
                     "否则用中文。"));
    LabelLanguage->setBuddy(ComboLanguage);
    setTwipsGeometry(ComboLanguage, fieldLeft, 3240 - frameTop, fieldWidth, rowHeight);
}

void FormSetup::buildButtons()
{
    CmdSave = new QPushButton(QCoreApplication::translate("FormSetup", "保存"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    setTwipsGeometry(CmdSave, 720, 3300 + languageRowTwips, 1095, 375);
    CmdCancel = new QPushButton(QCoreApplication::translate("FormSetup", "取消"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    setTwipsGeometry(CmdCancel, 2040, 3300 + languageRowTwips, 1095, 375);
    connect(CmdSave, &QPushButton::clicked, this, &FormSetup::CmdSave_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FormSetup::CmdCancel_Click);
}

void FormSetup::SkinList()
{
    // Adding the first entry would set the combo's text; only the filling below previews.
    const QSignalBlocker blocker(ComboSkin);
    // clear() also empties the edit field, so the shown name is kept and put back. It survives
    // even when no file of that name is in the folder.
    const QString text = ComboSkin->currentText();
    ComboSkin->clear();
    ComboSkin->addItems(SkinFileNames());
    ComboSkin->setEditText(text);
}

void FormSetup::loadINI()
{
    const SetupFields fields = SetupFieldsFromSettings(m_running);
    TextTimerN->setText(fields.timerN);
    TextReplyLim->setText(fields.replyLim);
    TextPingLim->setText(fields.pingLim);
    TextTimeOut->setText(fields.timeOut);
    CheckSnd->setChecked(fields.playSnd);
    ComboSkin->setEditText(fields.skin);
    const int language =
        ComboLanguage->findData(StoredLanguageSetting(), Qt::UserRole, Qt::MatchFixedString);
    m_languageLoaded = std::max(language, 0);
    ComboLanguage->setCurrentIndex(m_languageLoaded);
}

void FormSetup::previewSkin()
{
    // Reads the combo itself instead of a signal argument, so both connected signals, one carrying
    // a text and the other an index, can share this method.
    AttachSkinFile(ComboSkin->currentText());
}

void FormSetup::CmdSave_Click()
{
    SetupFields fields;
    fields.timerN = TextTimerN->text();
    fields.replyLim = TextReplyLim->text();
    fields.pingLim = TextPingLim->text();
    fields.timeOut = TextTimeOut->text();
    fields.skin = ComboSkin->currentText();
    fields.playSnd = CheckSnd->isChecked();
    const QString failure = SaveSetupFields(fields, m_running);
    if (failure.isEmpty()) {
        // Read once at start: the choice applies from the next start on. Written only when
        // the choice changed, so that other saves leave the key as it was (or absent).
        if (ComboLanguage->currentIndex() != m_languageLoaded) {
            WriteLanguageSetting(ComboLanguage->currentData().toString());
            m_languageLoaded = ComboLanguage->currentIndex();
        }
        hide();
        return;
    }
    // Not waited for: the dialog stays open with what was typed.
    WhenRunIdle(this, [this, failure] {
        auto *box = new QMessageBox(QMessageBox::Critical, saveFailedTitle(), failure,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("SaveFailedBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

void FormSetup::CmdCancel_Click()
{
    hide();
}

void FormSetup::showModal()
{
    {
        // Shown, not previewed: it is the look already.
        const QSignalBlocker blocker(ComboSkin);
        ComboSkin->setEditText(SkinFileInUse());
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void FormSetup::trayMouseMessage(int message)
{
    switch (message) {
    case TrayMessage::LeftDoubleClick:
    case TrayMessage::BalloonClick:
        emit restoreMainWindowRequested();
        break;
    case TrayMessage::RightButtonUp:
        // The menu that follows belongs to this window, so it comes to the front first.
        raise();
        activateWindow();
        emit systemMenuRequested(QCursor::pos());
        break;
    default:
        break;
    }
}

bool FormSetup::event(QEvent *event)
{
    if (event->type() == TrayMessageEvent::EventType()) {
        trayMouseMessage(static_cast<TrayMessageEvent *>(event)->Message());
        return true;
    }
    return QDialog::event(event);
}
