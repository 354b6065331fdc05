#pragma once

#include <QObject>
#include <QPointer>

class FormAvailability;
class FormHistory;
class HistoryRecording;
class HistoryStore;
class MonitorEngine;
class QLabel;
class QStatusBar;
class QWidget;

// The main window's part in the history: the recording of the task runs, the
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
    void showHistory(int serverId, QWidget *parent);
    void showAvailability();
    HistoryStore &store();
    QLabel *panel() const { return m_panel; }

private:
    void showProblem(const QString &text);

    QWidget *m_window;
    HistoryRecording *m_recording;
    QLabel *m_panel = nullptr;
    QPointer<FormAvailability> m_report;
};
