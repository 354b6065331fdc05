#pragma once

#include "engine/monitorengine.h"

// Appends a row as the list loader leaves it, with its connection slot unless told not to.
inline int AddMonitorRow(MonitorEngine &engine, const QString &address, quint16 port,
                         const QString &request = QStringLiteral("hi"),
                         const QString &expected = QStringLiteral("pong"), bool withClient = true)
{
    MonitorTable &t = engine.table;
    const int i = t.AppendRow(QString::number(t.RowCount() + 1), true);
    t.SetCellText(i, u"DisplayName", QStringLiteral("row%1").arg(i));
    t.SetCellText(i, u"IPAddress", address);
    t.SetCellText(i, u"Port", QString::number(port));
    t.SetCellText(i, u"Status", QStringLiteral("初始化完成"));
    for (auto key : {u"ReplyTime", u"ReplyErr", u"PingTime", u"PingErr"})
        t.SetCellText(i, key, QStringLiteral("0"));
    t.SetCellText(i, u"PostData", request);
    t.SetCellText(i, u"ReplyData", expected);
    t.iPingFail.resize(size_t(i) + 1, 0);
    t.iPingAvg.resize(size_t(i) + 1, 0);
    if (withClient)
        engine.CreateConnection(i);
    return i;
}
