#include "ui/dialogs/formserveredit.h"

#include "store/moduledb.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString EditCaption()
{
    return QCoreApplication::translate("ServerDialog", "编辑服务器信息");
}

} // namespace

FormServerEdit::FormServerEdit(ServerListLoader load, QWidget *parent)
    : FormServerBase(QStringLiteral("FormServerEdit"), EditCaption(), std::move(load), parent)
{
    lbID = new QLabel(QStringLiteral("0"), this);
    lbID->setObjectName(QStringLiteral("lbID"));
    lbID->setVisible(false);
    CmdDel = NewButton(QStringLiteral("CmdDel"),
                       QCoreApplication::translate("ServerDialog", "删除"), this);
    m_buttons->insertWidget(m_buttons->indexOf(CmdCancel), CmdDel);
    setTabOrder(CmdSave, CmdDel);
    setTabOrder(CmdDel, CmdCancel);
    connect(CmdDel, &QPushButton::clicked, this, &FormServerEdit::CmdDel_Click);
}

void FormServerEdit::setServer(const QString &id, const ServerFields &fields)
{
    lbID->setText(id);
    setFields(fields);
}

SqlCommand FormServerEdit::saveStatement(const ServerFields &fields) const
{
    return UpdateServer(lbID->text(), fields);
}

QString FormServerEdit::saveFailureTitle() const
{
    return QCoreApplication::translate("ServerDialog", "对不起,保存失败");
}

void FormServerEdit::afterSave()
{
    reloadMonitoredServers();
    ShowMessageBox(this, QMessageBox::Information,
                   QCoreApplication::translate("ServerDialog", "恭喜,编辑成功"),
                   QCoreApplication::translate("ServerDialog", "保存服务器信息成功"),
                   QMessageBox::Ok, [this](int) { accept(); });
}

void FormServerEdit::CmdDel_Click()
{
    ShowMessageBox(
        this, QMessageBox::Question, QCoreApplication::translate("ServerDialog", "确认？"),
        QCoreApplication::translate("ServerDialog", "确定删除该服务器信息?\n删除后无法恢复!"),
        QMessageBox::Ok | QMessageBox::Cancel, [this](int answer) {
            if (answer != QMessageBox::Ok)
                return;
            // A delete that fails or finds no server says why and leaves the
            // dialog open.
            const QString failure = ModuleDB::ExecuteChange(DeleteServer(lbID->text()));
            if (!failure.isEmpty()) {
                ShowMessageBox(this, QMessageBox::Critical,
                               QCoreApplication::translate("ServerDialog", "对不起,删除失败"),
                               failure);
                return;
            }
            reloadMonitoredServers();
            accept();
        });
}

void FormServerEdit::CmdCancel_Click()
{
    // Cancelling also ends with accept(), so the dialog's result code does not tell a cancel from
    // a save.
    accept();
}

void FormServerEdit::paintEvent(QPaintEvent *event)
{
    // Built from the fixed caption each time, so the address appears once.
    setWindowTitle(EditCaption() + u'[' + m_boxes.TextIPAddress->text() + u']');
    FormServerBase::paintEvent(event);
}
