/*
 * Defers a modal box until the program is idle, working on copies of the arguments because the
 * caller may have returned by then.
 */
#include "ui/dialogs/messagebox.h"

#include "engine/whenrunidle.h"

void ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, QMessageBox::StandardButtons buttons,
                    std::function<void(int)> answered)
{
    WhenRunIdle(parent, [=] {
        QMessageBox box(icon, title, text, buttons, parent);
        box.setTextFormat(Qt::PlainText);
        const int answer = box.exec();
        // Calling an empty std::function would throw, so a box without a callback just closes.
        if (answered)
            answered(answer);
    });
}
