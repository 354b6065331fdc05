#include "table/monitortable.h"

#include "table/numerictext.h"

#include <algorithm>

const std::array<MonitorColumn, MonitorColumnCount> &MonitorColumns()
{
    static const std::array<MonitorColumn, MonitorColumnCount> columns{{
        {u"ID", u"启用"},
        {u"DisplayName", u"服务器名称"},
        {u"IPAddress", u"IP地址"},
        {u"Port", u"端口"},
        {u"Status", u"状态"},
        {u"ReplyTime", u"SOCKET时间"},
        {u"ReplyErr", u"SOCKET错误"},
        {u"PingTime", u"Ping延时"},
        {u"PingErr", u"Ping错误"},
        {u"PingState", u"Ping明细"},
        {u"PostData", u"WinSock发送数据"},
        {u"ReplyData", u"正确应答数据"},
        {u"AddTime", u"入库时间"},
    }};
    return columns;
}

MonitorTable::MonitorTable(QObject *parent)
    : QObject(parent)
{}

void MonitorTable::ClearRows()
{
    if (notifying())
        emit aboutToReset();
    m_rows.clear();
    if (notifying())
        emit resetDone();
}

int MonitorTable::AppendRow(const QString &id, bool ticked)
{
    const int position = RowCount() + 1;
    if (notifying())
        emit aboutToAppendRow(position);
    MonitorRow row;
    row.cells[0].text = id;
    row.ticked = ticked;
    m_rows.push_back(std::move(row));
    if (notifying())
        emit rowAppended(position);
    return position;
}

bool MonitorTable::RemoveRow(int position)
{
    if (!inRange(position))
        return false;
    if (notifying())
        emit aboutToRemoveRow(position);
    m_rows.erase(m_rows.begin() + (position - 1));
    if (notifying())
        emit rowRemoved(position);
    return true;
}

std::optional<int> MonitorTable::ColumnPosition(QStringView key) const
{
    const auto &columns = MonitorColumns();
    for (int i = 0; i < MonitorColumnCount; ++i) {
        if (columns[i].key == key)
            return i + 1;
    }
    return std::nullopt;
}

MonitorCell *MonitorTable::cell(int position, QStringView key)
{
    const auto column = ColumnPosition(key);
    if (!column || !inRange(position))
        return nullptr;
    return &m_rows[position - 1].cells[*column - 1];
}

const MonitorCell *MonitorTable::cell(int position, QStringView key) const
{
    return const_cast<MonitorTable *>(this)->cell(position, key);
}

void MonitorTable::notifyCell(int position, QStringView key)
{
    if (notifying())
        emit cellChanged(position, *ColumnPosition(key));
}

std::optional<QString> MonitorTable::CellText(int position, QStringView key) const
{
    const MonitorCell *c = cell(position, key);
    return c ? std::optional<QString>(c->text) : std::nullopt;
}

bool MonitorTable::SetCellText(int position, QStringView key, const QString &text)
{
    MonitorCell *c = cell(position, key);
    if (!c)
        return false;
    c->text = text;
    notifyCell(position, key);
    return true;
}

std::optional<QString> MonitorTable::CellToolTip(int position, QStringView key) const
{
    const MonitorCell *c = cell(position, key);
    return c ? std::optional<QString>(c->toolTip) : std::nullopt;
}

bool MonitorTable::SetCellToolTip(int position, QStringView key, const QString &text)
{
    MonitorCell *c = cell(position, key);
    if (!c)
        return false;
    c->toolTip = text;
    notifyCell(position, key);
    return true;
}

std::optional<QString> MonitorTable::CellTag(int position, QStringView key) const
{
    const MonitorCell *c = cell(position, key);
    return c ? std::optional<QString>(c->tag) : std::nullopt;
}

bool MonitorTable::SetCellTag(int position, QStringView key, const QString &text)
{
    MonitorCell *c = cell(position, key);
    if (!c)
        return false;
    c->tag = text; // tags are not displayed
    return true;
}

std::optional<bool> MonitorTable::IsTicked(int position) const
{
    if (!inRange(position))
        return std::nullopt;
    return m_rows[position - 1].ticked;
}

bool MonitorTable::SetTicked(int position, bool value)
{
    if (!inRange(position))
        return false;
    m_rows[position - 1].ticked = value;
    if (notifying())
        emit tickChanged(position);
    return true;
}

bool MonitorTable::SortBy(int columnPosition, bool descending)
{
    if (columnPosition < 1 || columnPosition > MonitorColumnCount)
        return false;
    const int index = columnPosition - 1;
    if (notifying())
        emit aboutToReorder();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [index, descending](const MonitorRow &a, const MonitorRow &b) {
                         const int order = QString::compare(
                             a.cells[index].text, b.cells[index].text, Qt::CaseInsensitive);
                         return descending ? order > 0 : order < 0;
                     });
    if (notifying())
        emit reordered();
    return true;
}

bool MonitorTable::CountFailure(int position, QStringView key)
{
    MonitorCell *c = cell(position, key);
    if (!c)
        return false;
    c->text = ShortestDecimal(NumericValue(c->text) + 1);
    notifyCell(position, key);
    return true;
}

const MonitorRow *MonitorTable::Row(int position) const
{
    return inRange(position) ? &m_rows[position - 1] : nullptr;
}

MonitorTable::LoadBatch::LoadBatch(MonitorTable &table)
    : m_table(table)
{
    if (m_table.m_batchDepth++ == 0)
        emit m_table.aboutToReset();
}

MonitorTable::LoadBatch::~LoadBatch()
{
    if (--m_table.m_batchDepth == 0)
        emit m_table.resetDone();
}
