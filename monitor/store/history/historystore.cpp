/*
 * Collects outcomes on the store's own thread and hands each batch to a writer living on a second
 * one. Calls to the writer are posted to its event queue, so opening, writes, deletions and the
 * final quit run in the order they were sent. The writer's signals come back queued as well, so
 * m_problem is set on the store's thread.
 */
#include "store/history/historystore.h"

#include "store/history/historywriter.h"

#include <QMetaObject>
#include <QSemaphore>
#include <algorithm>

HistoryStore::HistoryStore(const QString &path, const QString &serverListPath,
                           HistoryRetention retention, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_writer(new HistoryWriter(path, serverListPath, retention, clock))
{
    m_thread.setObjectName(QStringLiteral("history"));
    m_writer->moveToThread(&m_thread);
    // The writer has no parent, as moveToThread() refuses objects with one, so the end of the
    // thread deletes it.
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &HistoryWriter::failed, this, [this](const QString &message) {
        m_problem = message;
        emit problemFound(message);
    });
    connect(m_writer, &HistoryWriter::setAside, this, &HistoryStore::fileSetAside);
    connect(m_writer, &HistoryWriter::recovered, this, [this] {
        m_problem.clear();
        emit problemCleared();
    });
    m_thread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->open(); });
}

HistoryStore::~HistoryStore()
{
    flush();
    // Quit from the writer's own queue, behind the last batch: a quit sent from here while
    // the thread is busy would leave its loop before that batch is written.
    QMetaObject::invokeMethod(m_writer, [thread = &m_thread] { thread->quit(); });
    m_thread.wait();
}

void HistoryStore::runStarted(const QDateTime &start, int rows)
{
    (void)start;
    // A negative count adds nothing; cast to size_t, -1 would ask for a huge reserve.
    m_batch.reserve(m_batch.size() + size_t(std::max(rows, 0)));
}

void HistoryStore::rowOutcome(const RowOutcome &outcome)
{
    m_batch.push_back(outcome);
}

void HistoryStore::runFinished(const QDateTime &start, double seconds, int rows)
{
    (void)start;
    (void)seconds;
    (void)rows;
    flush();
}

void HistoryStore::flush()
{
    if (m_batch.empty())
        return;
    // The time is taken now, so outcomes without one get the time of the flush, however late the
    // writer reaches them.
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, outcomes = std::move(m_batch), now = m_clock.now()] {
            HistoryBatch batch;
            batch.reserve(outcomes.size());
            for (const RowOutcome &outcome : outcomes)
                batch.push_back(HistoryRecordOf(outcome, now));
            writer->write(batch);
        });
    m_batch = {};
}

void HistoryStore::serverListChanged()
{
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->dropDeletedServers(); });
}

void HistoryStore::waitUntilWritten()
{
    flush();
    QSemaphore written;
    // Runs behind everything posted earlier; capturing written by reference holds because
    // acquire() blocks until the release.
    QMetaObject::invokeMethod(m_writer, [&written] { written.release(); });
    written.acquire();
}
