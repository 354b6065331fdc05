#pragma once

#include "store/dbconnection.h"
#include "store/recordset.h"

#include <QString>

class MonitorScreen;
struct SqlCommand;

// The program's one connection to the server database and the one result set that
// every store operation shares. All of it is process-wide and used from the GUI thread
// only.
namespace ModuleDB {

// Full path of the database file; set once at start-up before OpenDB.
extern QString sDBPath;
// The connection string last built by GetConnStr.
extern QString sConnStr;
extern DbConnection Conn;
// Every operation that opens Rs closes it first; only LoadServerList leaves it open.
extern RecordSet Rs;

// "Data Source=" + sDBPath; also stored in sConnStr.
QString GetConnStr();

// (Re)opens Conn on the existing database file and writes the outcome into status
// panel 1. Never creates a file and shows no message box.
void OpenDB(MonitorScreen &screen);

void CloseDB();

// Runs one statement. Empty text on success, otherwise the failure text built from the
// statement and the store's description. Without an open connection nothing runs and
// the failure text says so.
QString ExecuteSQL(const SqlCommand &command);

// Runs one statement that is to change stored servers (an insert, an update or a delete
// by ID): as ExecuteSQL, and a statement that changes no row fails too, its failure text
// saying that the server was not found.
QString ExecuteChange(const SqlCommand &command);

// Why a statement that was to change a server changed nothing.
extern const QString NoServerChangedText;

// "数据库操作失败:" + statement + CR LF + "错误描述:" + description.
QString FailureText(const QString &statement, const QString &description);

} // namespace ModuleDB
