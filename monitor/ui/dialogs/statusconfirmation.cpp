/*
 * Shows a short-lived text in a status bar label made at first use, and counts the records of a
 * CSV file. ShowStatusConfirmation gets the panel through panelOf and starts its timer, whose
 * timeout hides it. No pointers are kept: panel and timer are found again by object name.
 */
#include "ui/dialogs/statusconfirmation.h"

#include "store/csvrecords.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString panelName = QStringLiteral("lbConfirmation");

QMainWindow *mainWindowOf(QWidget *from)
{
    // The search starts at `from` itself; a null `from` goes straight to the top-level windows.
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<QMainWindow *>(w))
            return main;
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *main = qobject_cast<QMainWindow *>(w))
            return main;
    }
    return nullptr;
}

QLabel *panelOf(QWidget *from, bool make)
{
    QMainWindow *main = mainWindowOf(from);
    if (!main)
        return nullptr;
    QStatusBar *bar = main->statusBar();
    auto *panel = bar->findChild<QLabel *>(panelName);
    if (!panel && make) {
        panel = new QLabel(bar);
        panel->setObjectName(panelName);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        bar->addPermanentWidget(panel);
        auto *timer = new QTimer(panel);
        timer->setObjectName(QStringLiteral("ConfirmationTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, panel, &QLabel::hide);
    }
    return panel;
}

} // namespace

void ShowStatusConfirmation(QWidget *from, const QString &text)
{
    QLabel *panel = panelOf(from, true);
    if (!panel)
        return;
    panel->setText(text);
    panel->setToolTip(text);
    panel->show();
    // Starting a running timer restarts it, so a second text after 10 s still gets its full 15 s.
    panel->findChild<QTimer *>(QStringLiteral("ConfirmationTimer"))->start(ConfirmationMs);
}

QString StatusConfirmationText(QWidget *from)
{
    const QLabel *panel = panelOf(from, false);
    // isHidden() is about the panel's own state, so the text still counts while the main window is
    // hidden.
    return panel && !panel->isHidden() ? panel->text() : QString();
}

int CsvRecordsBelowHeader(const QByteArray &bytes)
{
    const DecodedCsv decoded = DecodeCsv(bytes);
    if (!decoded.error.isEmpty())
        return 0;
    // An empty file has no header either; max turns the -1 into 0.
    return std::max(0, int(ParseCsv(decoded.text).size()) - 1);
}
