#pragma once

#include "store/sqlcommand.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The texts of a server as the add and edit dialogs hold them, passed to the store
// exactly as typed (the port too: the store refuses a port that is not an integer).
struct ServerFields
{
    QString DisplayName;
    QString IPAddress;
    QString Port;
    QString PostData;
    QString ReplyData;
    bool InUse = true;
};

// Row-returning statements, opened on the shared result set.
SqlCommand SelectMonitoredServers();   // servers with inuse=1
SqlCommand SelectAllServers();         // every server
SqlCommand SelectUnmonitoredServers(); // servers with inuse=0
// Servers whose DisplayName, IPAddress, Port (as decimal text), PostData or ReplyData
// contains the keyword exactly as typed, letter case ignored; a null column never matches.
SqlCommand SearchServers(const QString &keyword);
// The request templates for a TCP port.
SqlCommand SelectTemplate(qint64 port);

// Statements that change data, run through ExecuteSQL. An ID is the decimal text of a
// stored ID; a text that is not an integer makes the statement fail.
SqlCommand InsertServer(const ServerFields &fields, const QString &addTime);
// The same, added now.
SqlCommand InsertServer(const ServerFields &fields);
SqlCommand UpdateServer(const QString &id, const ServerFields &fields);
SqlCommand EnableServer(const QString &id);
SqlCommand DisableServer(const QString &id);
SqlCommand DeleteServer(const QString &id);

// The moment a server was added: the date in the locale's short form, one blank, the
// time in the locale's long form.
QString AddTimeText(const QDateTime &moment, const QLocale &locale = QLocale());
