#pragma once

#include <QTimer>
#include <QWidget>

class FormMain;

// The splash window: loads the main window hidden, then shows it one second after the
// splash was created (or leaves it in the notification area) and goes away.
class FormLoading final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormLoading)

public:
    explicit FormLoading(QWidget *parent = nullptr);

    FormMain *mainWindow() const { return m_main; }
    // Started at login: the timer leaves the main window hidden in the notification area
    // (minimised where the desktop has none) instead of showing it.
    void setStartInTray(bool inTray) { m_startInTray = inTray; }
    // The splash timer's single tick.
    void Timer1_Timer();

private:
    QTimer m_timer;
    FormMain *m_main = nullptr;
    bool m_startInTray = false;
};
