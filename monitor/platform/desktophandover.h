#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// A second start of the desktop monitor over a program folder hands itself over to the one
// that already runs there, which brings its window forward: the running monitor listens on
// a local socket of its user's (in the user's runtime folder, named after the program
// folder), and the second start connects, sends "show" and waits for "ok". A headless
// monitor does not listen, so a second start against it finds nobody and is refused as
// before. A connection that says nothing useful within a moment, or too much, is dropped.
class DesktopHandover final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopHandover)

public:
    // How long a connection may take to send its request, and how many may wait at once
    // (the oldest goes when one more comes: the newest is most likely a real second start).
    static constexpr int DefaultRequestTimeoutMs = 2000;
    static constexpr int MaxWaitingConnections = 8;

    explicit DesktopHandover(int requestTimeoutMs = DefaultRequestTimeoutMs,
                             QObject *parent = nullptr);
    ~DesktopHandover() override;

    // The running monitor's side: listens for the folder (the caller holds the folder's
    // lock, so a socket left by a monitor that died is removed first). False when the
    // socket cannot be made; the monitor then runs without it.
    bool listen(const QString &folder);
    bool isListening() const;

    // What a second start asks: that the window shows (from the menu), or only whether a
    // desktop monitor runs there (the login start, which shows no window).
    enum class Request { Show, Presence };

    // The second start's side: true when the monitor running over the folder has taken the
    // request within timeoutMs.
    static bool handOver(const QString &folder, int timeoutMs, Request request = Request::Show);

    // Where the socket of a program folder lies.
    static QString socketPath(const QString &folder);

signals:
    // A second start asked for the window.
    void ShowRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    QList<QPointer<QLocalSocket>> m_waiting;
    int m_requestTimeoutMs;
};
