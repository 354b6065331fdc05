#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Draws a window at most about 30 times a second. A task run changes cells, panels and
// the caption row after row and lets events run between them; each time, the window
// would be drawn and sent to the screen again, which costs more than the run's own work
// and shows nothing a user could see. The window's requests to draw itself are held
// back until the interval has passed since its last drawing, then one drawing shows
// everything changed meanwhile. Exposed parts (a window uncovered) are drawn at once.
class RepaintPacer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepaintPacer)

public:
    // Paces the top-level window `window`; the pacer is its child.
    explicit RepaintPacer(QWidget &window);

    static constexpr int IntervalMs = 33;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawNow();

    QWidget &m_window;
    QElapsedTimer m_sinceDrawn;
    QTimer m_held; // runs while a drawing is held back
};
