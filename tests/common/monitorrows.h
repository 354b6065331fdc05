/*
 * Fills one table row cell by cell, so that a test can start from a listed server without loading
 * a list.
 */
#pragma once

#include "engine/monitorengine.h"

// Appends a row as the list loader leaves it, with its connection slot unless told not to.
inline int AddMonitorRow(MonitorEngine &engine, const QString &address, quint16 port,
                         const QString &request = QStringLiteral("hi"),
                         const QString &expected = QStringLiteral("pong"), bool withClient = true)
{
    MonitorTable &t = engine.Table();
    // The count is taken before the row is added, so an empty table gives the text "1".
    const int i = t.AppendRow(QString::number(t.RowCount() + 1), true);
    t.SetCellText(i, Column::DisplayName, QStringLiteral("row%1").arg(i));
    t.SetCellText(i, Column::IPAddress, address);
    t.SetCellText(i, Column::Port, QString::number(port));
    t.SetCellText(i, Column::Status, QStringLiteral("初始化完成"));
    for (Column key : {Column::ReplyTime, Column::ReplyErr, Column::PingTime, Column::PingErr})
        t.SetCellText(i, key, QStringLiteral("0"));
    t.SetCellText(i, Column::PostData, request);
    t.SetCellText(i, Column::ReplyData, expected);
    // Comes after the cells are set, so the address and port are already in the row.
    if (withClient)
        engine.CreateConnection(i);
    return i;
}
