/*
 * Answers column lookups by position, key text or enum value from one static table. The table must
 * list its entries in the order of the enum, because an enum value is used directly as the index
 * into it.
 */
#include "table/columns.h"

const std::array<MonitorColumn, MonitorColumnCount> &MonitorColumns()
{
    static const std::array<MonitorColumn, MonitorColumnCount> columns{{
        {Column::ID, u"ID", u"启用"},
        {Column::DisplayName, u"DisplayName", u"服务器名称"},
        {Column::IPAddress, u"IPAddress", u"IP地址"},
        {Column::Port, u"Port", u"端口"},
        {Column::Status, u"Status", u"状态"},
        {Column::ReplyTime, u"ReplyTime", u"SOCKET时间"},
        {Column::ReplyErr, u"ReplyErr", u"SOCKET错误"},
        {Column::PingTime, u"PingTime", u"Ping延时"},
        {Column::PingErr, u"PingErr", u"Ping错误"},
        {Column::PingState, u"PingState", u"Ping明细"},
        {Column::PostData, u"PostData", u"WinSock发送数据"},
        {Column::ReplyData, u"ReplyData", u"正确应答数据"},
        {Column::AddTime, u"AddTime", u"入库时间"},
    }};
    return columns;
}

std::optional<Column> ColumnAt(int position)
{
    // Position 4 passes this test and reads index 3, the Port entry; 0 and 14 give nullopt.
    if (position < 1 || position > MonitorColumnCount)
        return std::nullopt;
    return MonitorColumns()[size_t(position - 1)].column;
}

std::optional<Column> ColumnFromKey(QStringView key)
{
    for (const MonitorColumn &entry : MonitorColumns()) {
        if (entry.key == key)
            return entry.column;
    }
    return std::nullopt;
}

QStringView ColumnKey(Column column)
{
    // The cast is not range-checked, so the argument has to be one of the declared enumerators.
    return MonitorColumns()[size_t(column)].key;
}

QStringView ColumnCaption(Column column)
{
    return MonitorColumns()[size_t(column)].caption;
}
