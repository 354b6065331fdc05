#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <list>
#include <optional>

// The calls a webhook still owes its receiver, at most one per key (a server and probe):
// a newer document for a key that is still waiting takes the older one's place in the
// line and counts it as superseded, so a wide outage or a receiver down for hours holds
// one call per key, and what finally goes out is each key's latest state. Nothing is
// dropped for lack of room.
class WebhookQueue final
{
public:
    struct Call
    {
        QString key;
        QByteArray document;
        int superseded = 0; // documents of the key replaced by this one before they went out
        int attempts = 0;   // failed attempts so far
    };

    // Queues the document, or puts it in the place of the key's waiting one.
    void put(const QString &key, const QByteArray &document);
    // A call that failed goes to the back of the line, unless a newer document of its
    // key arrived meanwhile: that one is sent instead and counts the failed one.
    void retryLater(Call call);
    std::optional<Call> takeFront();

    bool contains(const QString &key) const { return m_byKey.contains(key); }
    bool isEmpty() const { return m_line.empty(); }
    int size() const { return int(m_line.size()); }

private:
    std::list<Call> m_line;
    QHash<QString, std::list<Call>::iterator> m_byKey;
};
