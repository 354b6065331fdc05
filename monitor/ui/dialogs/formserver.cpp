/*
 * Supplies what adding needs to the save sequence of FormServerBase: the insert statement, the
 * title of a failure and the message after a success. A save neither closes the dialog nor reloads
 * the table; that waits for CmdCancel_Click.
 */
#include "ui/dialogs/formserver.h"

#include "store/statements.h"

#include <QCoreApplication>
#include <QLabel>

FormServer::FormServer(ServerListLoader load, QWidget *parent)
    : FormServerBase(QStringLiteral("FormServer"),
                     QCoreApplication::translate("ServerDialog", "添加服务器信息"), std::move(load),
                     parent)
{}

SqlCommand FormServer::saveStatement(const ServerFields &fields) const
{
    return InsertServer(fields);
}

QString FormServer::saveFailureTitle() const
{
    return QCoreApplication::translate("ServerDialog", "对不起,添加失败");
}

void FormServer::afterSave()
{
    ShowMessageBox(this, QMessageBox::Information,
                   QCoreApplication::translate("ServerDialog", "恭喜,添加成功"),
                   QCoreApplication::translate("ServerDialog", "添加新服务器信息成功"),
                   QMessageBox::Ok, [this](int) {
                       // Stays until the status line's next refresh.
                       lb_WskState->setText(QCoreApplication::translate(
                           "ServerDialog", "提示：添加新服务器信息成功"));
                   });
}

void FormServer::CmdCancel_Click()
{
    // Reloads even when nothing was saved, and before the dialog closes.
    reloadMonitoredServers();
    accept();
}
