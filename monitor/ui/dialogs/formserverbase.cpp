#include "ui/dialogs/formserverbase.h"

#include "store/moduledb.h"
#include "store/modulegetpostdata.h"
#include "store/spacetrim.h"
#include "store/statements.h"
#include "ui/dialogs/formserverconnection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString DefaultPort = QStringLiteral("80");
const QString DefaultRequest =
    QStringLiteral("GET / HTTP/1.1\r\nHOST:qorvinmon.example\r\n\r\n\r\nOK!\r\n");
const QString DefaultReply = QStringLiteral("HTTP/1.1 200 OK\r\n");
const QString EmptyNameText = QStringLiteral("服务器名称不能为空！");
const QString EmptyAddressText = QStringLiteral("服务器IP地址不能为空！");
const QString NoTemplateTip = QStringLiteral("数据库中无该端口信息");

} // namespace

FormServerBase::FormServerBase(const QString &name, const QString &caption, ServerListLoader load,
                               QWidget *parent)
    : QDialog(parent)
    , m_load(std::move(load))
{
    setObjectName(name);
    setWindowTitle(caption);

    Frame1 = new QGroupBox(QStringLiteral("服务器信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    TextDisplayName = NewTextBox(QStringLiteral("TextDisplayName"), Frame1);
    TextIPAddress = NewTextBox(QStringLiteral("TextIPAddress"), Frame1);
    TextPort = NewTextBox(QStringLiteral("TextPort"), Frame1);
    TextPort->setText(DefaultPort);
    CmdAuto = NewButton(QStringLiteral("CmdAuto"), QStringLiteral("加载模版"), Frame1);
    TextPostData = new ExactTextBox(QStringLiteral("TextPostData"), Frame1);
    TextPostData->SetText(DefaultRequest);
    TextReplyData = new ExactTextBox(QStringLiteral("TextReplyData"), Frame1);
    TextReplyData->SetText(DefaultReply);
    CheckInUse = new QCheckBox(QStringLiteral("启用监控"), Frame1);
    CheckInUse->setObjectName(QStringLiteral("CheckInUse"));
    CheckInUse->setChecked(true);
    CheckInUse->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));

    auto *grid = new QGridLayout(Frame1);
    grid->addWidget(NewBuddyLabel(QStringLiteral("服务器名:"), TextDisplayName,
                                  QKeySequence(Qt::ALT | Qt::Key_N), Frame1),
                    0, 0);
    grid->addWidget(TextDisplayName, 0, 1, 1, 2);
    grid->addWidget(NewBuddyLabel(QStringLiteral("I   P地址:"), TextIPAddress,
                                  QKeySequence(Qt::ALT | Qt::Key_I), Frame1),
                    1, 0);
    grid->addWidget(TextIPAddress, 1, 1, 1, 2);
    grid->addWidget(NewBuddyLabel(QStringLiteral("目标端口:"), TextPort,
                                  QKeySequence(Qt::ALT | Qt::Key_P), Frame1),
                    2, 0);
    grid->addWidget(TextPort, 2, 1);
    grid->addWidget(CmdAuto, 2, 2);
    grid->addWidget(NewBuddyLabel(QStringLiteral("发送数据:"), TextPostData,
                                  QKeySequence(Qt::ALT | Qt::Key_S), Frame1),
                    3, 0, Qt::AlignTop);
    grid->addWidget(TextPostData, 3, 1, 1, 2);
    grid->addWidget(NewBuddyLabel(QStringLiteral("响应数据:"), TextReplyData,
                                  QKeySequence(Qt::ALT | Qt::Key_R), Frame1),
                    4, 0, Qt::AlignTop);
    grid->addWidget(TextReplyData, 4, 1, 1, 2);
    grid->addWidget(CheckInUse, 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(4, 1);

    lb_WskState = new QLabel(QStringLiteral("SOCKET状态:"), this);
    lb_WskState->setObjectName(QStringLiteral("lb_WskState"));
    lb_WskState->setTextFormat(Qt::PlainText);
    lb_WskState->setStyleSheet(QStringLiteral("color: red;"));

    CmdTest = NewButton(QStringLiteral("CmdTest"), QStringLiteral("测试"), this);
    CmdSave = NewButton(QStringLiteral("CmdSave"), QStringLiteral("保存"), this);
    CmdCancel = NewButton(QStringLiteral("CmdCancel"), QStringLiteral("退出"), this);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(CmdTest);
    m_buttons->addWidget(CmdSave);
    m_buttons->addWidget(CmdCancel);

    auto *column = new QVBoxLayout(this);
    column->addWidget(Frame1, 1);
    column->addWidget(lb_WskState);
    column->addLayout(m_buttons);

    setTabOrder(TextDisplayName, TextIPAddress);
    setTabOrder(TextIPAddress, TextPort);
    setTabOrder(TextPort, CmdAuto);
    setTabOrder(CmdAuto, TextPostData);
    setTabOrder(TextPostData, TextReplyData);
    setTabOrder(TextReplyData, CheckInUse);
    setTabOrder(CheckInUse, CmdTest);
    setTabOrder(CmdTest, CmdSave);
    setTabOrder(CmdSave, CmdCancel);
    TextDisplayName->setFocus();

    m_test =
        new ServerConnectionTest(TextPostData, TextReplyData, lb_WskState, &EncodeRequest, this);
    connect(CmdAuto, &QPushButton::clicked, this, &FormServerBase::CmdAuto_Click);
    connect(CmdTest, &QPushButton::clicked, this, &FormServerBase::CmdTest_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FormServerBase::CmdSave_Click);
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    resize(480, 460);
}

ServerFields FormServerBase::Fields() const
{
    return {TextDisplayName->text(), TextIPAddress->text(), TextPort->text(),
            TextPostData->Text(),    TextReplyData->Text(), CheckInUse->isChecked()};
}

void FormServerBase::SetFields(const ServerFields &fields)
{
    TextDisplayName->setText(fields.DisplayName);
    TextIPAddress->setText(fields.IPAddress);
    TextPort->setText(fields.Port);
    TextPostData->SetText(fields.PostData);
    TextReplyData->SetText(fields.ReplyData);
    CheckInUse->setChecked(fields.InUse);
}

void FormServerBase::CmdAuto_Click()
{
    const PostDataInfo info = GetPostData(TrimSpaces(TextPort->text()));
    if (info.SendData.isEmpty()) {
        TextPort->setToolTip(NoTemplateTip);
        return;
    }
    TextPostData->SetText(info.SendData);
    TextReplyData->SetText(info.ReplyData);
    TextPort->setToolTip(QStringLiteral("端口类型[") + info.ServerType + u']');
}

void FormServerBase::CmdTest_Click()
{
    m_test->Start(TextIPAddress->text(), TextPort->text());
}

void FormServerBase::CmdSave_Click()
{
    // Blanks count as content: only a box without any character is refused.
    if (TextDisplayName->text().isEmpty()) {
        showBox(QMessageBox::NoIcon, QString::fromUtf16(ProgramTitle), EmptyNameText);
        TextDisplayName->setFocus();
        return;
    }
    if (TextIPAddress->text().isEmpty()) {
        showBox(QMessageBox::NoIcon, QString::fromUtf16(ProgramTitle), EmptyAddressText);
        TextIPAddress->setFocus();
        return;
    }
    const QString failure = ModuleDB::ExecuteSQL(saveStatement(Fields()));
    if (!failure.isEmpty()) {
        showBox(QMessageBox::Critical, saveFailureTitle(), failure);
        return;
    }
    afterSave();
}

int FormServerBase::showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, this);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

void FormServerBase::reloadMonitoredServers()
{
    if (m_load)
        m_load(SelectMonitoredServers());
}
