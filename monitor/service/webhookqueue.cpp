/*
 * Keeps a line of calls in a std::list with a hash from key to list position. The list's iterators
 * stay valid while other calls come and go, so both must change together.
 */
#include "service/webhookqueue.h"

void WebhookQueue::put(const QString &key, const QByteArray &document)
{
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        Call &waiting = *found.value();
        waiting.document = document;
        ++waiting.superseded;
        // The new document has not been tried yet, so it starts with no failures.
        waiting.attempts = 0;
        return;
    }
    m_line.push_back({key, document, 0, 0});
    m_byKey.insert(key, std::prev(m_line.end()));
}

void WebhookQueue::retryLater(Call call)
{
    if (const auto found = m_byKey.find(call.key); found != m_byKey.end()) {
        // A failed call that had replaced 2 documents adds 3 here: those and itself.
        found.value()->superseded += call.superseded + 1;
        return;
    }
    m_line.push_back(std::move(call));
    m_byKey.insert(m_line.back().key, std::prev(m_line.end()));
}

std::optional<WebhookQueue::Call> WebhookQueue::takeFront()
{
    if (m_line.empty())
        return std::nullopt;
    Call call = std::move(m_line.front());
    m_byKey.remove(call.key);
    m_line.pop_front();
    return call;
}
