/*
 * Holds the fields, buttons and save sequence that server dialogs share, while derived classes
 * supply the statement, the failure title and what follows a save. The constructor creates the
 * controls, arranges them and then connects a ServerConnectionTest that works directly on the
 * request and reply boxes and the status label. A save checks the name and address, runs the
 * derived class's statement and calls afterSave only if that succeeded. The list reload is a
 * separate step that a derived dialog calls when it wants it.
 */
#include "ui/dialogs/formserverbase.h"

#include "store/moduledb.h"
#include "store/modulegetpostdata.h"
#include "store/statements.h"
#include "table/spacetrim.h"
#include "ui/dialogs/formserverconnection.h"
#include "ui/dialogs/windowplacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The texts a new dialog starts with; setFields replaces them when a server is shown.
const QString DefaultPort = QStringLiteral("80");
const QString DefaultRequest =
    QStringLiteral("GET / HTTP/1.1\r\nHOST:qorvinmon.example\r\n\r\n\r\nOK!\r\n");
const QString DefaultReply = QStringLiteral("HTTP/1.1 200 OK\r\n");
// The translated texts come from functions because a constant at this level would be set up before
// a translator can be installed.
QString EmptyNameText()
{
    return QCoreApplication::translate("ServerDialog", "服务器名称不能为空！");
}

QString EmptyAddressText()
{
    return QCoreApplication::translate("ServerDialog", "服务器IP地址不能为空！");
}

QString NoTemplateTip()
{
    return QCoreApplication::translate("ServerDialog", "数据库中无该端口信息");
}

QString ReplyHintText()
{
    return QCoreApplication::translate(
        "ServerDialog",
        "提示：保存的响应数据应是服务器每次都会发送的文字（如状态行 \"HTTP/1.1 200 OK\"），"
        "每次不同的内容（如 Date: 头）不要保存。");
}

// A reply that goes on past its first line: one whose text after its first line break is
// more than line breaks.
bool hasSeveralLines(const QString &reply)
{
    // Either character ends the first line. "HTTP/1.1 200 OK\r\n" breaks at 15 and leaves only
    // "\r\n", which trims to nothing, so the result is false; with "Date: x" after the break it is
    // true. Spaces and tabs after the break do not count as a further line either.
    const qsizetype breakAt = reply.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return breakAt >= 0 && !reply.mid(breakAt).trimmed().isEmpty();
}

} // namespace

// The three build steps must precede the column, which takes the frame, the hint, the status label
// and the button row they create. The test needs the boxes and the status label as well.
FormServerBase::FormServerBase(const QString &name, const QString &caption, ServerListLoader load,
                               QWidget *parent)
    : QDialog(parent)
    , m_load(std::move(load))
{
    setObjectName(name);
    setWindowTitle(caption);
    WindowPlacement::follow(*this, parent);
    buildServerFields();
    layOutServerFields();
    buildStateAndButtons();
    auto *column = new QVBoxLayout(this);
    column->addWidget(Frame1, 1);
    column->addWidget(lbReplyHint);
    column->addWidget(lb_WskState);
    column->addLayout(m_buttons);
    setTabChain();
    m_boxes.TextDisplayName->setFocus();
    m_test = new ServerConnectionTest(m_boxes.TextPostData, m_boxes.TextReplyData, lb_WskState,
                                      &EncodeRequest, this);
    // A new test first removes the hint of the last one; the reply then decides whether it is
    // shown again.
    connect(m_test, &ServerConnectionTest::Started, lbReplyHint, &QLabel::hide);
    connect(m_test, &ServerConnectionTest::ReplyShown, this,
            [this](const QString &reply) { lbReplyHint->setVisible(hasSeveralLines(reply)); });
    connect(CmdAuto, &QPushButton::clicked, this, &FormServerBase::CmdAuto_Click);
    connect(CmdTest, &QPushButton::clicked, this, &FormServerBase::CmdTest_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FormServerBase::CmdSave_Click);
    // CmdCancel_Click is virtual, so the click runs the derived dialog's version.
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    resize(480, 460);
}

void FormServerBase::buildServerFields()
{
    Frame1 = new QGroupBox(QCoreApplication::translate("ServerDialog", "服务器信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    m_boxes = ServerTextBoxes::Create(Frame1);
    m_boxes.TextPort->setText(DefaultPort);
    CmdAuto = NewButton(QStringLiteral("CmdAuto"),
                        QCoreApplication::translate("ServerDialog", "加载模版"), Frame1);
    m_boxes.TextPostData->setText(DefaultRequest);
    m_boxes.TextReplyData->setText(DefaultReply);
    CheckInUse = new QCheckBox(QCoreApplication::translate("ServerDialog", "启用监控"), Frame1);
    CheckInUse->setObjectName(QStringLiteral("CheckInUse"));
    // A new server is monitored unless the user clears the box.
    CheckInUse->setChecked(true);
    CheckInUse->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
}

void FormServerBase::layOutServerFields()
{
    // The caption is only marked for translation here and is translated when its label is made.
    struct Row
    {
        const char *caption;
        QWidget *box;
        Qt::Key key;
    };
    // Each box with its label, whose Alt key moves to the box.
    const Row rows[] = {
        {QT_TRANSLATE_NOOP("ServerDialog", "服务器名:"), m_boxes.TextDisplayName, Qt::Key_N},
        {QT_TRANSLATE_NOOP("ServerDialog", "I   P地址:"), m_boxes.TextIPAddress, Qt::Key_I},
        {QT_TRANSLATE_NOOP("ServerDialog", "目标端口:"), m_boxes.TextPort, Qt::Key_P},
        {QT_TRANSLATE_NOOP("ServerDialog", "发送数据:"), m_boxes.TextPostData, Qt::Key_S},
        {QT_TRANSLATE_NOOP("ServerDialog", "响应数据:"), m_boxes.TextReplyData, Qt::Key_R},
    };
    auto *grid = new QGridLayout(Frame1);
    // The code below refers to rows by number: 2 is the port, 3 and 4 are the data boxes and 5 is
    // the first free one. Reordering or adding rows means changing those numbers too.
    for (int row = 0; row < int(std::size(rows)); ++row) {
        const Row &entry = rows[row];
        // The two data boxes grow; their labels stay at the top beside them.
        const bool data = row >= 3;
        grid->addWidget(NewBuddyLabel(QCoreApplication::translate("ServerDialog", entry.caption),
                                      entry.box, QKeySequence(Qt::ALT | entry.key), Frame1),
                        row, 0, data ? Qt::AlignTop : Qt::Alignment());
        // The port box leaves its row's last column to the template button.
        grid->addWidget(entry.box, row, 1, 1, entry.box == m_boxes.TextPort ? 1 : 2);
    }
    // Fills the column that the port box left free by spanning one column instead of two.
    grid->addWidget(CmdAuto, 2, 2);
    grid->addWidget(CheckInUse, 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // Equal stretch shares extra height evenly between the request and reply boxes, while the
    // one-line rows keep theirs.
    grid->setRowStretch(3, 1);
    grid->setRowStretch(4, 1);
}

void FormServerBase::buildStateAndButtons()
{
    lb_WskState = new QLabel(QCoreApplication::translate("ServerDialog", "SOCKET状态:"), this);
    lb_WskState->setObjectName(QStringLiteral("lb_WskState"));
    lb_WskState->setTextFormat(Qt::PlainText);
    lb_WskState->setStyleSheet(QStringLiteral("color: red;"));

    CmdTest = NewButton(QStringLiteral("CmdTest"),
                        QCoreApplication::translate("ServerDialog", "测试"), this);
    CmdSave = NewButton(QStringLiteral("CmdSave"),
                        QCoreApplication::translate("ServerDialog", "保存"), this);
    CmdCancel = NewButton(QStringLiteral("CmdCancel"),
                          QCoreApplication::translate("ServerDialog", "退出"), this);
    // The row has no parent yet; the constructor hands it over when it adds it to the column.
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(CmdTest);
    m_buttons->addWidget(CmdSave);
    m_buttons->addWidget(CmdCancel);

    lbReplyHint = new QLabel(ReplyHintText(), this);
    lbReplyHint->setObjectName(QStringLiteral("lbReplyHint"));
    lbReplyHint->setTextFormat(Qt::PlainText);
    lbReplyHint->setWordWrap(true);
    // Hidden explicitly, since a child that is not would appear together with the dialog.
    lbReplyHint->hide();
}

void FormServerBase::setTabChain()
{
    QWidget *const chain[] = {m_boxes.TextDisplayName,
                              m_boxes.TextIPAddress,
                              m_boxes.TextPort,
                              CmdAuto,
                              m_boxes.TextPostData,
                              m_boxes.TextReplyData,
                              CheckInUse,
                              CmdTest,
                              CmdSave,
                              CmdCancel};
    // The pairs run front to back, because each call places the second widget right after the
    // first.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Collects the current contents into a new record, which CmdSave_Click passes to saveStatement.
// Nothing is checked here.
ServerFields FormServerBase::Fields() const
{
    ServerFields fields;
    m_boxes.readInto(fields);
    fields.InUse = CheckInUse->isChecked();
    return fields;
}

// The counterpart of Fields(): the texts go into the boxes and the flag into the check box.
void FormServerBase::setFields(const ServerFields &fields)
{
    m_boxes.Show(fields);
    CheckInUse->setChecked(fields.InUse);
}

void FormServerBase::CmdAuto_Click()
{
    // Spaces around the port do not hinder the lookup: " 80 " is looked up as "80". The text in
    // the box itself is not changed.
    const PostDataInfo info = GetPostData(TrimSpaces(m_boxes.TextPort->text()));
    // An empty request counts as no template. The handler returns before the request and reply
    // boxes are touched, so what the user typed there stays.
    if (info.SendData.isEmpty()) {
        // Said where the user looks, not only on the next hover.
        m_boxes.TextPort->setToolTip(NoTemplateTip());
        QToolTip::showText(m_boxes.TextPort->mapToGlobal(QPoint(0, m_boxes.TextPort->height())),
                           NoTemplateTip(), m_boxes.TextPort);
        return;
    }
    m_boxes.TextPostData->setText(info.SendData);
    m_boxes.TextReplyData->setText(info.ReplyData);
    // Also replaces the tip that an earlier lookup without a result may have left on the box.
    m_boxes.TextPort->setToolTip(
        QCoreApplication::translate("ServerDialog", "端口类型[%1]").arg(info.ServerType));
}

// Address and port go to the test as typed. The test reads or fills the other boxes itself, and
// its signals control the reply hint.
void FormServerBase::CmdTest_Click()
{
    m_test->Start(m_boxes.TextIPAddress->text(), m_boxes.TextPort->text());
}

// The name is checked before the address, so with both empty only the name is reported. Each
// refusal returns before anything reaches the store and, through the message box's callback, moves
// the focus to the box concerned.
void FormServerBase::CmdSave_Click()
{
    // Blanks count as content: only a box without any character is refused.
    if (m_boxes.TextDisplayName->text().isEmpty()) {
        ShowMessageBox(this, QMessageBox::NoIcon, QString::fromUtf16(ProgramTitle), EmptyNameText(),
                       QMessageBox::Ok, [this](int) { m_boxes.TextDisplayName->setFocus(); });
        return;
    }
    if (m_boxes.TextIPAddress->text().isEmpty()) {
        ShowMessageBox(this, QMessageBox::NoIcon, QString::fromUtf16(ProgramTitle),
                       EmptyAddressText(), QMessageBox::Ok,
                       [this](int) { m_boxes.TextIPAddress->setFocus(); });
        return;
    }
    // A save that stores nothing (the edited server is gone) is a failure too.
    const QString failure = ModuleDB::ExecuteChange(saveStatement(Fields()));
    // An empty text means success. After a failure the dialog stays open with its contents, so the
    // save can be repeated.
    if (!failure.isEmpty()) {
        ShowMessageBox(this, QMessageBox::Critical, saveFailureTitle(), failure);
        return;
    }
    // Reached only after a stored change; the derived dialog decides here whether to stay open.
    afterSave();
}

// Passes the query for the monitored servers to the loader given at construction; without a loader
// it does nothing.
void FormServerBase::reloadMonitoredServers()
{
    if (m_load)
        m_load(SelectMonitoredServers());
}
