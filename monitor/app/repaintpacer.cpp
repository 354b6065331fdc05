/*
 * Spaces out a window's drawings by filtering its UpdateRequest events: one is let through, or
 * swallowed and sent again by a one-shot timer.
 */
#include "app/repaintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

RepaintPacer::RepaintPacer(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    m_held.setSingleShot(true);
    connect(&m_held, &QTimer::timeout, this, &RepaintPacer::drawNow);
    window.installEventFilter(this);
}

bool RepaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest)
        return false;
    if (!m_sinceDrawn.isValid() || m_sinceDrawn.elapsed() >= IntervalMs) {
        m_held.stop();
        m_sinceDrawn.start();
        return false; // drawn now
    }
    // Qt asks again only once this request has been served, so the timer serves it.
    if (!m_held.isActive())
        m_held.start(int(IntervalMs - m_sinceDrawn.elapsed()));
    return true;
}

void RepaintPacer::drawNow()
{
    // Without this, a timer firing slightly early would have its request held back again.
    m_sinceDrawn.invalidate();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_window, &request);
}
