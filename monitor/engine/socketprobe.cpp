// The socket probe: the events of the per-row TCP clients. Each handler works on the
// position where the client's row stands when the event arrives.

#include "engine/monitorengine.h"
#include "engine/requestencoding.h"
#include "engine/requestsend.h"
#include "platform/tcpclient.h"
#include "table/celltexts.h"
#include "table/monitorscreen.h"
#include "table/numerictext.h"
#include "table/timestamp.h"

#include <QCoreApplication>
#include <cmath>

void MonitorEngine::WskWeb_Connect(int index)
{
    TcpClient *client = Connection(index);
    const auto request = table.CellText(index, Column::PostData);
    if (client && request)
        SendRequest(*client, EncodeRequest(*request));
    table.SetCellText(index, Column::Status, StoredCellText(CellText::RequestSent));
}

void MonitorEngine::WskWeb_DataArrival(int index)
{
    const auto serial = table.Serial(index);
    // Only the first data of a connection is read and graded.
    QString received;
    if (TcpClient *client = Connection(index)) {
        received = client->GetData();
        client->Close();
    }

    std::optional<int> socketMs;
    if (const auto start = table.CellText(index, Column::ReplyTime);
        start && IsPendingStamp(*start)) {
        if (const auto elapsed = TimeDiff(*start, NowStamp())) {
            table.SetCellText(index, Column::ReplyTime,
                              ShortestDecimal(*elapsed) + QStringLiteral("ms"));
            socketMs = int(*elapsed);
        }
    }

    AddToInt16(table.iReplyCount);
    table.SetCellToolTip(index, Column::ReplyData, received);

    const int rows = table.RowCount();
    if (rows > 0) {
        const double percent = std::floor(double(table.iReplyCount) / rows * 100);
        m_screen.SetPanelText(2,
                              QCoreApplication::translate("MonitorEngine", "SOCKET回应:%1/%2[%3%]")
                                  .arg(table.iReplyCount)
                                  .arg(rows)
                                  .arg(ShortestDecimal(percent)));
    }
    // The next task run may start while events run; this reply still belongs to the
    // attempt it answers.
    if (serial)
        m_runReport.replyArrived(*serial);
    QCoreApplication::processEvents();
    // The row may have been sorted elsewhere or removed while events ran.
    const auto now = serial ? table.PositionOf(*serial) : std::nullopt;
    if (!now)
        return;
    index = *now;

    // The colours drawn here still show this row as graded in the previous run.
    if (table.iReplyCount == table.RowCount())
        m_screen.SetColor();

    const auto expected = table.CellText(index, Column::ReplyData);
    if (!expected)
        return; // the row has gone while events ran
    const bool correct = expected->isEmpty() ? !received.isEmpty()
                                             : received.contains(*expected, Qt::CaseInsensitive);
    if (correct) {
        table.SetCellText(index, Column::Status, StoredCellText(CellText::CorrectReply));
        table.ClearFailed(index, Column::ReplyErr);
        table.SetCellToolTip(index, Column::ReplyErr,
                             StoredCellText(CellText::ErrorCount, QStringLiteral("0")));
        if (serial)
            m_runReport.replyGraded(*serial, SocketOutcome::Ok, {}, socketMs);
        return;
    }
    recordReplyFailure(index, StoredCellText(CellText::WrongReply, received),
                       ErrorCountTip::Update);
    if (serial)
        m_runReport.replyGraded(*serial, SocketOutcome::WrongReply, received, socketMs);
}

void MonitorEngine::WskWeb_Error(int index, const QString &description)
{
    // The client stays open and ReplyTime keeps its stamp, so the next task run also
    // records this attempt as timed out.
    const auto serial = table.Serial(index);
    // The kernel has no route for the connect: this machine's network, not the server.
    if (description == QStringLiteral("Network unreachable")) {
        if (const auto id = serverId(index))
            m_alarms.pathDown(*id, table.CellText(index, Column::IPAddress).value_or(QString())
                                       + QStringLiteral(":") + description);
    }
    recordReplyFailure(index, StoredCellText(CellText::SocketError, description),
                       ErrorCountTip::Keep);
    if (serial)
        m_runReport.socketKnown(*serial, SocketOutcome::Error, description);
}

void MonitorEngine::recordReplyFailure(int position, const QString &status, ErrorCountTip tip)
{
    table.SetCellText(position, Column::Status, status);
    table.MarkFailed(position, Column::ReplyErr);
    if (tip == ErrorCountTip::Update) {
        if (const auto count = table.CellText(position, Column::ReplyErr))
            table.SetCellToolTip(position, Column::ReplyErr,
                                 StoredCellText(CellText::ErrorCount, *count));
    }
    AddToInt16(table.iSockErrCount);
    CheckReplyState(position);
}
