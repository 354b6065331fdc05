/*
 * Keeps one connection and one result set for the store and turns a failed statement into a text
 * for the caller. OpenDB connects with the string that GetConnStr builds from sDBPath;
 * ExecuteChange runs ExecuteSQL and then also checks the changed row count. Since the result set
 * is shared, running a statement here discards records a caller still has open in it.
 */
#include "store/moduledb.h"

#include "table/crlf.h"

#include "store/sqlcommand.h"
#include "table/monitorscreen.h"

#include <QCoreApplication>

namespace ModuleDB {

QString sDBPath;
QString sConnStr;
DbConnection Conn;
RecordSet Rs;

namespace {
constexpr int DatabasePanel = 1;
} // namespace

QString GetConnStr()
{
    sConnStr = QStringLiteral("Data Source=") + sDBPath;
    return sConnStr;
}

void OpenDB(MonitorScreen &screen)
{
    // Closing first lets a repeated call reconnect with the current sDBPath.
    if (Conn.State() == DbState::Open)
        Conn.Close();
    Conn.Open(GetConnStr());
    screen.SetPanelText(DatabasePanel,
                        Conn.State() == DbState::Open
                            ? QCoreApplication::translate("ModuleDB", "数据库：连接成功")
                            : QCoreApplication::translate("ModuleDB", "数据库：连接失败"));
}

void CloseDB()
{
    if (Conn.State() == DbState::Open)
        Conn.Close();
}

QString ExecuteSQL(const SqlCommand &command)
{
    if (Rs.State() == DbState::Open)
        Rs.Close();
    if (!Rs.Open(command, Conn))
        return FailureText(command.text, Rs.errorDescription());
    // A statement with result columns leaves Rs open, even with no records.
    if (Rs.State() == DbState::Open)
        Rs.Close();
    return QString();
}

const QString NoServerChangedText = QCoreApplication::translate(
    "ModuleDB", "没有找到该服务器的记录(它可能已被删除),没有更改任何数据");

QString ExecuteChange(const SqlCommand &command)
{
    const QString failure = ExecuteSQL(command);
    if (!failure.isEmpty())
        return failure;
    if (Conn.changedRows() == 0)
        return FailureText(command.text, NoServerChangedText);
    return QString();
}

QString FailureText(const QString &statement, const QString &description)
{
    return QCoreApplication::translate("ModuleDB", "数据库操作失败:") + statement + CrLf
           + QCoreApplication::translate("ModuleDB", "错误描述:") + description;
}

} // namespace ModuleDB
