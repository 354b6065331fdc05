/*
 * Ties the recording of the task runs to the main window. The recording's signals show and hide a
 * status bar label, and the history window and the availability report read the file at the
 * recording's path. Both are opened only after a flush, so that results still held in the store
 * reach the file first.
 */
#include "app/historyhookup.h"

#include "engine/historyrecording.h"
#include "engine/whenrunidle.h"
#include "store/history/historystore.h"
#include "ui/dialogs/windowplacement.h"
#include "ui/history/formavailability.h"
#include "ui/history/formhistory.h"

#include <QLabel>
#include <QStatusBar>

HistoryHookup::HistoryHookup(MonitorEngine &engine, QStatusBar *statusBar, QWidget *window)
    : m_window(window)
    , m_recording(new HistoryRecording(engine, this))
{
    m_panel = new QLabel(statusBar);
    m_panel->setObjectName(QStringLiteral("lbHistoryProblem"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Sunken);
    m_panel->hide();
    statusBar->addPermanentWidget(m_panel);
    connect(m_recording, &HistoryRecording::problemFound, this, &HistoryHookup::showProblem);
    connect(m_recording, &HistoryRecording::problemCleared, m_panel, &QLabel::hide);
}

HistoryHookup::~HistoryHookup()
{
    // Deleted here rather than left to the QObject parent, which would do it only after this
    // class's own members are gone.
    delete m_recording;
}

void HistoryHookup::showProblem(const QString &text)
{
    m_panel->setText(text);
    m_panel->setToolTip(text);
    m_panel->show();
}

void HistoryHookup::showHistory(int serverId, QWidget *parent)
{
    m_recording->Store().flush();
    const QString problem = m_panel->isVisible() ? m_panel->text() : QString();
    // The lambda may run later, so it holds copies of the server id and the problem text as they
    // are now.
    if (parent && parent != m_window) {
        // Modal over the dialog, so it opens only between task runs.
        WhenRunIdle(parent, [this, serverId, problem, parent] {
            FormHistory window(m_recording->Path(), serverId, problem, parent);
            WindowPlacement::follow(window, parent);
            window.exec();
        });
        return;
    }
    // Each call makes another window, which deletes itself when closed.
    auto *window = new FormHistory(m_recording->Path(), serverId, problem, m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::follow(*window, m_window);
    window->show();
}

void HistoryHookup::showAvailability()
{
    m_recording->Store().flush();
    // Closing the report deletes it and the QPointer turns null, so the next call builds a new
    // one; while it is open, the same one is raised.
    if (!m_report) {
        m_report = new FormAvailability(m_recording->Path(), m_window);
        m_report->setAttribute(Qt::WA_DeleteOnClose);
        WindowPlacement::follow(*m_report, m_window);
    }
    m_report->show();
    m_report->raise();
}

HistoryStore &HistoryHookup::store()
{
    return m_recording->Store();
}
