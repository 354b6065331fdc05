#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks for a file name and writes the CSV there with `save`; says so when it fails.
void SaveCsvAs(QWidget *parent, const QString &suggestedName,
               const std::function<bool(const QString &path)> &save);
