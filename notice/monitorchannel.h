#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// What the monitor that started the notice program tells it, on the program's standard
// input: a line "raise" brings the window forward, and the end of the input (the monitor
// has ended, in whatever way) ends the notice too. An input that is neither a pipe nor a
// socket (a terminal, /dev/null: the program started by hand) is not read.
class MonitorChannel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonitorChannel)

public:
    explicit MonitorChannel(int descriptor, QObject *parent = nullptr);

    // True while the channel reads its input.
    bool IsListening() const { return m_notifier != nullptr; }

signals:
    void RaiseRequested();
    void Ended();

private:
    void onReadable();
    void stopListening();

    int m_descriptor;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending; // the start of a line whose end has not arrived yet
};
