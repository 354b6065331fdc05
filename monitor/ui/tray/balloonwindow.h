#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// The balloon shown when the desktop has no notification area: a small frameless window
// in the top-right corner of the screen with an icon, a title and a text. It closes by
// itself after a while or when clicked; a click is reported as a balloon click.
class BalloonWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalloonWindow)

public:
    // How long the balloon stays, like the platform's default balloon time.
    static constexpr int DisplayMs = 10000;

    explicit BalloonWindow(QWidget *parent = nullptr);

    // Replaces the contents, moves the window to its corner and (re)starts its time.
    void ShowBalloon(const QString &title, const QString &text, const QIcon &icon);

    QString Title() const;
    QString Text() const;

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeInCorner();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QTimer m_closeTimer;
};
