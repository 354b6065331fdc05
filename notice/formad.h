#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>

class WebPane;

// The notice window: rises from the bottom right corner of the screen with the program's
// version in its title and the maker's notice page in its body, then counts down in its
// title and closes itself (and is deleted). Never modal.
class FormAD final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormAD)

public:
    // Positions the window below the screen but for its top strip and asks for the page;
    // the title shows the version text.
    FormAD(const QUrl &page, const QString &versionText, QWidget *parent = nullptr);

    // Showing the window again while it is open: it comes to the front, and the slide or
    // the countdown goes on where it is.
    void BringForward();

    // Slide tick: 20 twips up; once the top has passed iStopTop, the countdown starts.
    void Timer2_Timer();
    // Countdown tick: one second less in the title; after the 0, the window closes.
    void Timer1_Timer();

    // The window's top edge in twips of the screen.
    int TopTwips() const { return m_topTwips; }

    QTimer Timer1;
    QTimer Timer2;
    qint16 iCloseCount = 20;
    qint16 iStopTop = 0;

private:
    void placeWindow();
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    WebPane *WebAD = nullptr;
    QString m_caption;
    int m_topTwips = 0;
};
