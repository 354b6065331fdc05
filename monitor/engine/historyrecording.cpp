/*
 * Ties a history store to the engine for as long as this object lives: the store listens to the
 * run results and to table resets, and its problems are passed on as signals.
 */
#include "engine/historyrecording.h"

#include "engine/monitorengine.h"
#include "platform/apppath.h"
#include "store/history/historyfile.h"
#include "store/history/historyretention.h"
#include "store/history/historystore.h"

#include <QCoreApplication>

HistoryRecording::HistoryRecording(MonitorEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_path(HistoryFilePath())
{
    m_store = new HistoryStore(m_path, GetAppPath() + QStringLiteral("ServerList.mdb"),
                               ReadHistoryRetention(), Clock::system(), this);
    m_engine.addRunResults(m_store);
    // A reload follows every change of the server list, a deletion too.
    connect(&m_engine.Table(), &MonitorTable::resetDone, m_store, &HistoryStore::serverListChanged);
    connect(m_store, &HistoryStore::problemFound, this, &HistoryRecording::problemFound);
    connect(m_store, &HistoryStore::fileSetAside, this, [this](const QString &newName) {
        emit problemFound(
            QCoreApplication::translate("History", "历史记录文件已损坏，已改名为 %1，重新开始记录")
                .arg(newName));
    });
    connect(m_store, &HistoryStore::problemCleared, this, &HistoryRecording::problemCleared);
}

HistoryRecording::~HistoryRecording()
{
    // The store is unregistered before it is deleted, so that the engine is not left with a
    // dangling listener; the engine must therefore outlive this object.
    m_engine.removeRunResults(m_store);
    delete m_store;
}
