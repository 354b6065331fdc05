#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Where a window of the program opens: where the user last left a window of that name in
// this session, else centred on the window it belongs to while that one is shown (the
// user is looking there), else centred on the screen. A remembered place is kept on the
// screen. follow() installs it once per window; it acts every time the window is shown and
// notes the place every time the window is hidden, so a dialog made anew for each use
// (the add and edit dialogs) opens where the last one was left.
class WindowPlacement final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowPlacement)

public:
    // `window` is known by its object name; `owner` may be null (the screen is used). A
    // window followed already takes the new owner.
    static void follow(QWidget &window, QWidget *owner);

    // Forgets every place noted (a test starts afresh).
    static void forgetForTesting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPlacement(QWidget &window, QWidget *owner);
    void place();

    QWidget &m_window;
    QPointer<QWidget> m_owner;
};
