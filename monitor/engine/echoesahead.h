#pragma once

#include "engine/pingstats.h"
#include "platform/icmpecho.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

class HostLookup;
class QEventLoop;
class QSocketNotifier;

// The echoes of one task run, sent before the row loop walks the rows: each row's step
// then takes its own echoes' outcome, waiting with the event loop running when they have
// not come yet. Names are looked up meanwhile, a row's first echo sent once its name
// resolves. Replies are read whenever events run, so the sockets never overflow.
//
// With several echoes per server, each server's next echo goes out a spacing after its
// previous one, whichever rows the loop is at: the servers' echoes interleave, and the
// run grows by the count times the spacing, not by the number of servers.
class EchoesAhead final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EchoesAhead)

public:
    explicit EchoesAhead(int count = 1, int spacingMs = 20, QObject *parent = nullptr);
    ~EchoesAhead() override;

    // Sends the first echo for a row (by its serial) to its address text, or starts
    // looking the name up; returns at once.
    void SendFor(int serial, const QString &address);
    // The row's echoes of this run: those that went out to this address text, else
    // fresh ones. Lets events run while it waits. An address text that cannot be
    // converted, or a name that does not resolve in time, counts every echo as failed
    // with a bad destination.
    EchoRun Take(int serial, const QString &address);

private:
    struct Row;
    struct Due
    {
        EchoBatch::Clock::time_point at;
        int serial;
        quint64 generation;
        bool operator>(const Due &other) const { return at > other.at; }
    };
    Row &rowOf(int serial);
    void startEchoes(int serial, Row &row, const EchoTarget &target);
    void sendNext(int serial, Row &row);
    void sendDue();
    void armSpacing();
    bool settled(int serial, Row &row);
    bool echoesSettled(Row &row);
    EchoBatch::Clock::time_point nextWake(const Row &row) const;
    EchoRun outcomeOf(const Row &row);
    void checkLookups();
    void watchNewSockets();
    void wakeWaiter();
    void waitUntil(EchoBatch::Clock::time_point until);

    const int m_count;
    const std::chrono::milliseconds m_spacing;
    EchoBatch m_batch;
    std::unordered_map<int, Row> m_rows;                              // by row serial
    std::priority_queue<Due, std::vector<Due>, std::greater<>> m_due; // next echoes
    quint64 m_generation = 0; // names each row's echoes, so a stale due entry is known
    QTimer m_spacingTimer;
    std::vector<int> m_looking;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    QTimer m_lookupPoll;
    QEventLoop *m_waiter = nullptr;
    int m_sentSinceRead = 0;
};
