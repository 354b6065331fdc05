#pragma once

#include "engine/echoesaheadpacer.h"
#include "engine/pingstats.h"
#include "platform/icmpecho.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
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
// With several echoes per server, a pacer thread sends each server's series, its echoes a
// spacing apart, whichever rows the loop is at: the servers' echoes interleave, and the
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
    Row &rowOf(int serial);
    void startEchoes(Row &row, const EchoTarget &target);
    bool settled(Row &row);
    bool echoesSettled(Row &row);
    void forget(Row &row);
    EchoBatch::Clock::time_point nextWake(const Row &row) const;
    EchoRun outcomeOf(const Row &row);
    void checkLookups();
    void watchNewSockets();
    void wakeWaiter();
    void waitUntil(EchoBatch::Clock::time_point until);

    const int m_count;
    EchoBatch m_batch;                         // one echo per server
    std::unique_ptr<EchoesAheadPacer> m_pacer; // several
    std::unique_ptr<QSocketNotifier> m_pacerNotifier;
    std::unordered_map<int, Row> m_rows; // by row serial
    std::vector<int> m_looking;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    QTimer m_lookupPoll;
    QEventLoop *m_waiter = nullptr;
    int m_sentSinceRead = 0;
};
