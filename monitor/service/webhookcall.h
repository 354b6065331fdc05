#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QAbstractSocket;
class QTimer;

// One POST of a webhook document over a socket of its own, as bounded as its receiver is
// not: the answer's status line and headers are read up to MaxHeadBytes and its body never
// (the connection is closed once the status is known), a redirect is a status like any
// other and never followed, and the whole attempt, connecting included, ends TimeoutMs
// after it starts. Deleting the call ends it at once.
class WebhookCall final : public QObject
{
public:
    static constexpr int MaxHeadBytes = 8192;

    struct Outcome
    {
        bool delivered = false; // a 2xx status came back
        int status = 0;         // the status line's code, 0 when none was read
        QString why;            // what went wrong, empty when delivered
    };
    using Done = std::function<void(const Outcome &)>;

    // Starts the call; `done` is called once, from this thread's event loop, unless the
    // call is deleted before it ends.
    WebhookCall(const QUrl &url, const QByteArray &body, int timeoutMs, Done done,
                QObject *parent = nullptr);
    ~WebhookCall() override;

    // The request's bytes: head and body.
    static QByteArray Request(const QUrl &url, const QByteArray &body);
    // Whether the URL can be called here (https needs TLS support in Qt).
    static bool CanCall(const QUrl &url);

private:
    void sendRequest();
    void readHead();
    void finish(Outcome outcome);

    QAbstractSocket *m_socket = nullptr;
    QTimer *m_deadline = nullptr;
    QByteArray m_request;
    QByteArray m_head;
    Done m_done;
    int m_timeoutMs;
};
