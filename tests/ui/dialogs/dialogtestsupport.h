#pragma once

#include "storetestsupport.h"

#include "store/loadserverlist.h"
#include "table/monitortable.h"
#include "ui/dialogs/formserverfields.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <vector>

// A message box as the user saw it.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that opens while it lives, the way a user would: with the
// next queued answer, or the box's only or default button. Records each box first.
class BoxAnswerer final : public QObject
{
public:
    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answerOpenBoxes);
        m_timer.start();
    }

    std::vector<ShownBox> boxes;
    // What had the focus in the box's parent window when it was answered.
    std::vector<QString> focusAtBox;

private:
    void answerOpenBoxes()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            QMessageBox::StandardButton answer = QMessageBox::Ok;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->reject();
        }
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
};

// A real database file in a temporary folder with the program's connection open, and
// a monitor table that the dialogs reload through the list loader, as the main window
// does. Counts the reloads.
class DialogStoreTest : public StoreTest
{
protected:
    ServerListLoader loader()
    {
        return [this](const SqlCommand &command) {
            ++reloads;
            LoadServerList(table, connections, command);
        };
    }

    QStringList tableNames() const
    {
        QStringList names;
        for (int i = 1; i <= table.RowCount(); ++i)
            names << table.CellText(i, Column::DisplayName).value_or(QString());
        return names;
    }

    MonitorTable table;
    LiveConnections connections;
    int reloads = 0;
};
