#pragma once

#include <QObject>
#include <QPointer>

class FormAvailability;
class FormHistory;
class HistoryStore;
class MonitorEngine;
class QLabel;
class QStatusBar;
class QWidget;

// The main window's part in the history: the store listening to the task runs, the
// status bar's last panel that shows a problem with the file once, and the history
// window and the availability report. Owned by the main window, which deletes it before
// the engine.
class HistoryHookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryHookup)

public:
    HistoryHookup(MonitorEngine &engine, QStatusBar *statusBar, QWidget *window);
    // Writes what the runs left and stops the history thread.
    ~HistoryHookup() override;

    // Opens the history window of a server over `parent` (the main window, or a dialog
    // that is showing): modeless over the main window, modal over a dialog.
    void ShowHistory(int serverId, QWidget *parent);
    void ShowAvailability();
    HistoryStore &Store() { return *m_store; }
    QLabel *Panel() const { return m_panel; }

private:
    void showProblem(const QString &text);

    MonitorEngine &m_engine;
    QWidget *m_window;
    HistoryStore *m_store = nullptr;
    QLabel *m_panel = nullptr;
    QString m_path;
    QPointer<FormAvailability> m_report;
};
