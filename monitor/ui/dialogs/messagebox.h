#pragma once

#include <QMessageBox>
#include <functional>

// A message box over parent, shown and waited for as soon as no task run is in progress
// (WhenRunIdle); answered then gets the button clicked, unless parent has gone by then.
// The text shows as it is, never as markup.
void ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                    std::function<void(int)> answered = {});
