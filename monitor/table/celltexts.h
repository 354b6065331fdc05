#pragma once

#include <QString>

// The texts the engine writes into the list's cells and tooltips. They are kept in the
// source language (Chinese) in the table, in the run's outcomes and in every file, so
// that what other programs read is the same in every language; ShownCellText puts a
// stored text into the program's language where a cell is shown.
namespace CellText {
inline constexpr const char *Loaded = QT_TRANSLATE_NOOP("CellText", "初始化完成");
inline constexpr const char *RequestSent =
    QT_TRANSLATE_NOOP("CellText", "已发送数据包,等待回应...");
inline constexpr const char *CorrectReply = QT_TRANSLATE_NOOP("CellText", "已收到正确的回应包");
inline constexpr const char *Connecting = QT_TRANSLATE_NOOP("CellText", "正在尝试连接服务器");
inline constexpr const char *WrongReply = QT_TRANSLATE_NOOP("CellText", "应答包错误：%1");
inline constexpr const char *SocketError = QT_TRANSLATE_NOOP("CellText", "SOCKET错误:%1");
inline constexpr const char *SocketTimeout = QT_TRANSLATE_NOOP("CellText", "SOCKET超时:%1ms");
inline constexpr const char *TimedOutAfter = QT_TRANSLATE_NOOP("CellText", "超过%1ms");
inline constexpr const char *ErrorCount = QT_TRANSLATE_NOOP("CellText", "累计错误数:%1");
inline constexpr const char *PingSummary =
    QT_TRANSLATE_NOOP("CellText", "平均延时:%1ms  丢包率:%2%");
inline constexpr const char *PingSummaryTip =
    QT_TRANSLATE_NOOP("CellText", "平均延时:%1ms  丢包率:%2%(%3/%4)");
// Why the monitor takes its own network for down (an alarm event's reason).
inline constexpr const char *NetworkReportedDown =
    QT_TRANSLATE_NOOP("CellText", "系统网络信息报告网络已断开");
inline constexpr const char *CheckAddressSilent = QT_TRANSLATE_NOOP("CellText", "检查地址%1无响应");
} // namespace CellText

// A stored text made from one of the texts above: the source text with its arguments.
QString StoredCellText(const char *text);
QString StoredCellText(const char *text, const QString &a1);
QString StoredCellText(const char *text, const QString &a1, const QString &a2);

// A stored cell text in the program's language: one made from a text above is translated
// with its arguments kept; any other text (an address, a reply, a time) is shown as it is.
QString ShownCellText(const QString &stored);
