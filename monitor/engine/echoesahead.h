#pragma once

#include "platform/icmpecho.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class HostLookup;
class QEventLoop;
class QSocketNotifier;

// The echoes of one task run, sent before the row loop walks the rows: each row's step
// then takes its own echo's outcome, waiting with the event loop running when it has
// not come yet. Names are looked up meanwhile, each echo sent once its name resolves.
// Replies are read whenever events run, so the sockets never overflow.
class EchoesAhead final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EchoesAhead)

public:
    explicit EchoesAhead(QObject *parent = nullptr);
    ~EchoesAhead() override;

    // Sends the echo for a row (by its serial) to its address text, or starts looking the
    // name up; returns at once.
    void SendFor(int serial, const QString &address);
    // PingHost's outcome for a row: its echo when one went out to this address text, else
    // a fresh one. Lets events run while it waits.
    std::optional<qint32> Take(int serial, const QString &address, EchoReply &reply);

private:
    struct Row;
    Row &rowOf(int serial);
    void send(Row &row, const EchoTarget &target);
    bool settled(Row &row);
    void checkLookups();
    void watchNewSockets();
    void wakeWaiter();
    void waitUntil(EchoBatch::Clock::time_point until);

    EchoBatch m_batch;
    std::unordered_map<int, Row> m_rows; // by row serial
    std::vector<int> m_looking;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    QTimer m_lookupPoll;
    QEventLoop *m_waiter = nullptr;
    int m_sentSinceRead = 0;
};
