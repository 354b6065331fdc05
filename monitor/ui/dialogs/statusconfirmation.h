#pragma once

#include <QString>

class QWidget;

// Says in the main window's status bar what an action did ("已导出 12 台服务器到 …"): a
// panel of its own at the bar's right end, beside the fixed panels, for ConfirmationMs;
// its tooltip holds the whole text. `from` is any window of the program: the main window
// is its owner chain's, or the program's one main window.
void ShowStatusConfirmation(QWidget *from, const QString &text);

// The text the confirmation panel shows now, empty when none shows (a test).
QString StatusConfirmationText(QWidget *from);

inline constexpr int ConfirmationMs = 15000;

// How many records a CSV file holds below its header line.
int CsvRecordsBelowHeader(const QByteArray &bytes);
