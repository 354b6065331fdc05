/*
 * Holds the fixed column table and answers lookups by position, key text or enum value. Position
 * and enum lookups index the table directly, while a key is searched for from the front. Captions
 * are stored as source text and translated at each call, so they follow the translator installed
 * at that moment.
 */
#include "table/columns.h"

#include <QCoreApplication>

const std::array<MonitorColumn, MonitorColumnCount> &MonitorColumns()
{
    // Entries must stand in the order of the enum, since its value is used as the index.
    static const std::array<MonitorColumn, MonitorColumnCount> columns{{
        {Column::ID, u"ID", QT_TRANSLATE_NOOP("Column", "启用")},
        {Column::DisplayName, u"DisplayName", QT_TRANSLATE_NOOP("Column", "服务器名称")},
        {Column::IPAddress, u"IPAddress", QT_TRANSLATE_NOOP("Column", "IP地址")},
        {Column::Port, u"Port", QT_TRANSLATE_NOOP("Column", "端口")},
        {Column::Status, u"Status", QT_TRANSLATE_NOOP("Column", "状态")},
        {Column::ReplyTime, u"ReplyTime", QT_TRANSLATE_NOOP("Column", "SOCKET时间")},
        {Column::ReplyErr, u"ReplyErr", QT_TRANSLATE_NOOP("Column", "SOCKET错误")},
        {Column::PingTime, u"PingTime", QT_TRANSLATE_NOOP("Column", "Ping延时")},
        {Column::PingErr, u"PingErr", QT_TRANSLATE_NOOP("Column", "Ping错误")},
        {Column::PingState, u"PingState", QT_TRANSLATE_NOOP("Column", "Ping明细")},
        {Column::PostData, u"PostData", QT_TRANSLATE_NOOP("Column", "WinSock发送数据")},
        {Column::ReplyData, u"ReplyData", QT_TRANSLATE_NOOP("Column", "正确应答数据")},
        {Column::AddTime, u"AddTime", QT_TRANSLATE_NOOP("Column", "入库时间")},
    }};
    return columns;
}

std::optional<Column> ColumnAt(int position)
{
    if (position < 1 || position > MonitorColumnCount)
        return std::nullopt;
    // Position 4 reads index 3, Port.
    return MonitorColumns()[size_t(position - 1)].column;
}

std::optional<Column> ColumnFromKey(QStringView key)
{
    for (const MonitorColumn &entry : MonitorColumns()) {
        // Case counts: "port" finds nothing.
        if (entry.key == key)
            return entry.column;
    }
    return std::nullopt;
}

QStringView ColumnKey(Column column)
{
    // No range check here, so the value must be one of the enum's named columns.
    return MonitorColumns()[size_t(column)].key;
}

QString ColumnCaption(Column column)
{
    return QCoreApplication::translate("Column", MonitorColumns()[size_t(column)].caption);
}
