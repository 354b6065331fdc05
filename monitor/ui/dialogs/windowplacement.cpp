/*
 * Positions windows through an event filter: a Hide stores the window's position under its object
 * name, and a Show moves the window to the place chosen by place(). The positions are in one table
 * for the whole process, so windows with the same object name share an entry. The filter object is
 * a child of its window and is destroyed with it.
 */
#include "ui/dialogs/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPoint>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

QHash<QString, QPoint> &lastPlaces()
{
    static QHash<QString, QPoint> places;
    return places;
}

// The top left corner that keeps a frame of that size on the screen's free area.
QPoint keptOnScreen(QPoint topLeft, QSize frame, const QRect &area)
{
    // With an area from 0 to 1919 and a frame 400 wide, the left edge may go up to 1520. For a
    // frame wider than the area, max keeps the upper bound from falling below the lower, which
    // std::clamp requires, and the left edge stays visible.
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.right() - frame.width() + 1)));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.bottom() - frame.height() + 1)));
    return topLeft;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget &window, QWidget *owner)
    : QObject(&window)
    , m_window(window)
    , m_owner(owner)
{
    window.installEventFilter(this);
}

void WindowPlacement::follow(QWidget &window, QWidget *owner)
{
    // Direct children only: a dialog owned by this window can have a placement of its own, which a
    // deep search might return instead.
    if (auto *placement =
            window.findChild<WindowPlacement *>(QString(), Qt::FindDirectChildrenOnly))
        placement->m_owner = owner;
    else
        new WindowPlacement(window, owner);
}

void WindowPlacement::forgetForTesting()
{
    lastPlaces().clear();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::Show)
            place();
        else if (event->type() == QEvent::Hide && !m_window.isMinimized())
            lastPlaces().insert(m_window.objectName(), m_window.pos());
    }
    // False lets the event go on to the window; the filter only watches.
    return false;
}

void WindowPlacement::place()
{
    // This screen also limits a remembered place, so one noted on another screen is pulled onto
    // this one.
    const QScreen *screen = m_owner && m_owner->isVisible() ? m_owner->screen() : m_window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager adds is known once the window has been shown; before,
    // the inner size stands for it.
    const QSize frame = m_window.frameGeometry().size().expandedTo(m_window.size());
    const auto last = lastPlaces().constFind(m_window.objectName());
    QPoint topLeft;
    if (last != lastPlaces().cend())
        topLeft = *last;
    else if (m_owner && m_owner->isVisible() && !m_owner->isMinimized())
        topLeft = m_owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    else
        topLeft = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    m_window.move(keptOnScreen(topLeft, frame, area));
}
