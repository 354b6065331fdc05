/*
 * Builds the statements for the server list and the request templates, each text paired with its
 * values; running them is left to the caller. contains, port_in_range and strict_integer are not
 * part of SQLite but come from RegisterStoreFunctions, so statements using them can be prepared
 * only on a connection where those are registered.
 */
#include "store/statements.h"

#include "table/timestamp.h"

SqlCommand SelectMonitoredServers()
{
    return {QStringLiteral("select * from serverlist where inuse=1"), {}};
}

SqlCommand SelectAllServers()
{
    return {QStringLiteral("select * from serverlist"), {}};
}

SqlCommand SelectUnmonitoredServers()
{
    return {QStringLiteral("select * from serverlist where inuse=0"), {}};
}

SqlCommand SearchServers(const QString &keyword)
{
    // Each placeholder takes its own value, so the keyword is listed five times, once per contains
    // call.
    return {QStringLiteral("select * from ServerList where contains(DisplayName, ?)"
                           " or contains(IPAddress, ?) or contains(Port, ?)"
                           " or contains(PostData, ?) or contains(ReplyData, ?)"),
            {keyword, keyword, keyword, keyword, keyword}};
}

SqlCommand SelectTemplate(qint64 port)
{
    return {QStringLiteral("select * from senddata where port=?"), {port}};
}

SqlCommand InsertServer(const ServerFields &fields, const QString &addTime)
{
    // The values must follow the order of the column list. A port such as 70000 makes
    // port_in_range fail the whole insert.
    return {QStringLiteral("insert into ServerList"
                           " (DisplayName, IPAddress, Port, PostData, ReplyData, AddTime, InUse)"
                           " values (?, ?, port_in_range(?), ?, ?, ?, ?)"),
            {fields.DisplayName, fields.IPAddress, fields.Port, fields.PostData, fields.ReplyData,
             addTime, fields.InUse ? 1 : 0}};
}

SqlCommand InsertServer(const ServerFields &fields)
{
    return InsertServer(fields, AddTimeText(QDateTime::currentDateTime()));
}

SqlCommand UpdateServer(const QString &id, const ServerFields &fields)
{
    // The id comes last because its placeholder does. AddTime is not set, so an edit keeps the
    // time the server was added.
    return {
        QStringLiteral("update ServerList set DisplayName=?, IPAddress=?, Port=port_in_range(?),"
                       " PostData=?, ReplyData=?, InUse=? where id=strict_integer(?)"),
        {fields.DisplayName, fields.IPAddress, fields.Port, fields.PostData, fields.ReplyData,
         fields.InUse ? 1 : 0, id}};
}

SqlCommand EnableServer(const QString &id)
{
    // SQLite counts a matched row as changed even if InUse was already 1.
    return {QStringLiteral("update ServerList set InUse=1 where id=strict_integer(?)"), {id}};
}

SqlCommand DisableServer(const QString &id)
{
    return {QStringLiteral("update ServerList set InUse=0 where id=strict_integer(?)"), {id}};
}

SqlCommand DeleteServer(const QString &id)
{
    return {QStringLiteral("delete from ServerList where id=strict_integer(?)"), {id}};
}

QString AddTimeText(const QDateTime &moment, const QLocale &locale)
{
    // The form depends on the locale, so texts made under different locales can differ for the
    // same moment.
    return locale.toString(moment.date(), QLocale::ShortFormat) + u' '
           + LongTimeText(moment.time(), locale);
}
