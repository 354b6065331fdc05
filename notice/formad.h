#pragma once

#include "table/clock.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>

class NoticePage;
class WebPane;

// The notice window: rises from the bottom right corner of the screen with the program's
// version in its title and the maker's notice page in its body, then counts down in its
// title and closes itself (and is deleted). Never modal. While the maker's page cannot be
// had (it failed, or has not loaded PageWaitMs after the window asked for it), the window
// shows a page of its own instead of the engine's error page; a page that loads later
// still takes its place. The slide and the countdown run on their own ticks (Timer2_Timer,
// Timer1_Timer, which tests call by hand), the page's wait on the clock handed in.
class FormAD final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormAD)

public:
    // Positions the window below the screen but for its top strip and asks for the page;
    // the title shows the version text.
    FormAD(const QUrl &page, const QString &versionText, const Clock &clock = Clock::system(),
           QWidget *parent = nullptr);

    // How long the maker's page may take before the window's own page shows.
    static constexpr qint64 PageWaitMs = 4000;

    // Showing the window again while it is open: it comes to the front, and the slide or
    // the countdown goes on where it is.
    void BringForward();

    // Slide tick: 20 twips up; once the top has passed iStopTop, the countdown starts.
    void Timer2_Timer();
    // Countdown tick: one second less in the title; after the 0, the window closes.
    void Timer1_Timer();

    // The window's top edge in twips of the screen.
    int TopTwips() const { return m_topTwips; }
    // Whether the window's own page shows instead of the maker's.
    bool showsOwnPage() const;

    QTimer Timer1;
    QTimer Timer2;
    qint16 iCloseCount = 20;
    qint16 iStopTop = 0;

private:
    void placeWindow();
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;
    void onPageFinished(bool ok);
    void checkPageWait();
    void showOwnPage(bool own);

    WebPane *WebAD = nullptr;
    NoticePage *m_ownPage = nullptr;
    const Clock &m_clock;
    qint64 m_askedAtMs = 0;
    bool m_pageLoaded = false;
    QString m_caption;
    int m_topTwips = 0;
};
