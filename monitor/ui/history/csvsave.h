#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks for a file name (in the folder last used, else home) and writes the CSV there with
// `save`; says so in a box when it fails, and in the main window's status bar how many
// lines went where when it worked.
void SaveCsvAs(QWidget *parent, const QString &suggestedName,
               const std::function<bool(const QString &path)> &save);
