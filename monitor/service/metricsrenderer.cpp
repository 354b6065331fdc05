/*
 * Renders snapshots on a single worker thread and queues the text back, so the stored text and the
 * waiting replies are touched on this object's thread alone.
 */
#include "service/metricsrenderer.h"

#include "service/metricsstate.h"

#include <QMetaObject>

MetricsRenderer::MetricsRenderer(const MetricsState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_pool.setMaxThreadCount(1);
}

MetricsRenderer::~MetricsRenderer()
{
    // A render still running posts to this object; the posted answer is dropped with it.
    m_pool.waitForDone();
}

void MetricsRenderer::render(Reply reply)
{
    if (m_hasText && m_textVersion == m_state.version()) {
        reply(m_text);
        return;
    }
    m_waiting.push_back(std::move(reply));
    if (!m_rendering)
        startRender();
}

void MetricsRenderer::startRender()
{
    m_rendering = true;
    ++m_renders;
    // Read together with the snapshot. If the state changes during the render, the versions differ
    // and the next call renders again.
    const quint64 version = m_state.version();
    m_pool.start([this, snapshot = m_state.snapshot(), version] {
        const QByteArray text = snapshot.render();
        QMetaObject::invokeMethod(
            this, [this, text, version] { rendered(text, version); }, Qt::QueuedConnection);
    });
}

void MetricsRenderer::rendered(const QByteArray &text, quint64 version)
{
    m_rendering = false;
    m_text = text;
    m_textVersion = version;
    m_hasText = true;
    // Swapped out first, as a reply may call render again and add to m_waiting during the loop.
    std::vector<Reply> waiting;
    waiting.swap(m_waiting);
    for (const Reply &reply : waiting)
        reply(m_text);
}
