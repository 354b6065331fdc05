#pragma once

#include "platform/hostlookup.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QAbstractSocket;
class QHostAddress;
class QTimer;

// One POST of a webhook document over a socket of its own, as bounded as its receiver is
// not: the answer's status line and headers are read up to MaxHeadBytes and its body never
// (the connection is closed once the status is known), a redirect is a status like any
// other and never followed, and the whole attempt, name lookup and connecting included,
// ends TimeoutMs after it starts. Deleting the call ends it at once: the host name is
// looked up on a thread of HostLookup's, which nothing waits for, so a resolver that never
// answers cannot hold the program's exit.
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
    void lookUp();
    void connectTo(const QHostAddress &address);
    void sendRequest();
    void readHead();
    void finish(Outcome outcome);

    QAbstractSocket *m_socket = nullptr;
    QTimer *m_deadline = nullptr;
    QTimer *m_lookupPoll = nullptr;
    std::optional<HostLookup> m_lookup;
    QUrl m_url;
    QByteArray m_request;
    QByteArray m_head;
    Done m_done;
    int m_timeoutMs;
};
