#include "app/historyhookup.h"

#include "engine/monitorengine.h"
#include "engine/whenrunidle.h"
#include "platform/apppath.h"
#include "store/history/historyfile.h"
#include "store/history/historyretention.h"
#include "store/history/historystore.h"
#include "ui/history/formavailability.h"
#include "ui/history/formhistory.h"

#include <QLabel>
#include <QStatusBar>

HistoryHookup::HistoryHookup(MonitorEngine &engine, QStatusBar *statusBar, QWidget *window)
    : m_engine(engine)
    , m_window(window)
    , m_path(HistoryFilePath())
{
    m_store = new HistoryStore(m_path, GetAppPath() + QStringLiteral("ServerList.mdb"),
                               ReadHistoryRetention(), this);
    m_engine.addRunResults(m_store);
    // A reload follows every change of the server list, a deletion too.
    connect(&m_engine.Table(), &MonitorTable::resetDone, m_store, &HistoryStore::serverListChanged);

    m_panel = new QLabel(statusBar);
    m_panel->setObjectName(QStringLiteral("lbHistoryProblem"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Sunken);
    m_panel->hide();
    statusBar->addPermanentWidget(m_panel);
    connect(m_store, &HistoryStore::problemFound, this, &HistoryHookup::showProblem);
    connect(m_store, &HistoryStore::fileSetAside, this, [this](const QString &newName) {
        showProblem(QStringLiteral("历史记录文件已损坏，已改名为 %1，重新开始记录").arg(newName));
    });
    connect(m_store, &HistoryStore::problemCleared, m_panel, &QLabel::hide);
}

HistoryHookup::~HistoryHookup()
{
    m_engine.removeRunResults(m_store);
    delete m_store;
}

void HistoryHookup::showProblem(const QString &text)
{
    m_panel->setText(text);
    m_panel->setToolTip(text);
    m_panel->show();
}

void HistoryHookup::ShowHistory(int serverId, QWidget *parent)
{
    m_store->flush();
    const QString problem = m_panel->isVisible() ? m_panel->text() : QString();
    if (parent && parent != m_window) {
        // Modal over the dialog, so it opens only between task runs.
        WhenRunIdle(parent, [this, serverId, problem, parent] {
            FormHistory window(m_path, serverId, problem, parent);
            window.exec();
        });
        return;
    }
    auto *window = new FormHistory(m_path, serverId, problem, m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void HistoryHookup::ShowAvailability()
{
    m_store->flush();
    if (!m_report) {
        m_report = new FormAvailability(m_path, m_window);
        m_report->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_report->show();
    m_report->raise();
}
