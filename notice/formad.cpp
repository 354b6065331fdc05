#include "formad.h"

#include "config/twips.h"
#include "noticepage.h"
#include "webpane.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

QString captionBase()
{
    return QCoreApplication::translate("Notice", "当前版本:");
}

constexpr int clientWidthTwips = 3810;
constexpr int clientHeightTwips = 2385;
// What stays on screen at the start, and the gap kept below the window at the end.
constexpr int bottomStripTwips = 450;
constexpr int slideStepTwips = 20;
// The page runs past the window's right and bottom edges, so no scroll bar shows.
constexpr int pageExtraWidthTwips = 1000;
constexpr int pageExtraHeightTwips = 800;
// The slide ticks about as often as a desktop timer of the coarse kind: every tick moves
// the window by 20 twips, so ticks of a millisecond would make the two-second rise a jump.
constexpr int slideIntervalMs = 16;
constexpr int countdownIntervalMs = 1000;

QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

} // namespace

FormAD::FormAD(const QUrl &page, const QString &versionText, const Clock &clock, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_clock(clock)
    , m_caption(captionBase() + versionText)
{
    setObjectName(QStringLiteral("FormAD"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Rising in front of the other windows is enough; the focus stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QCoreApplication::translate("Notice", "当前版本"));
    setFixedSize(TwipsToPixels(clientWidthTwips, twipsPerPixelX()),
                 TwipsToPixels(clientHeightTwips, twipsPerPixelY()));
    WebAD = new WebPane(this);
    WebAD->setObjectName(QStringLiteral("WebAD"));
    connect(WebAD, &WebPane::LoadFinished, this, &FormAD::onPageFinished);
    m_ownPage = new NoticePage(versionText, this);
    m_ownPage->setGeometry(rect());
    m_ownPage->hide();

    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setTimerType(Qt::PreciseTimer);
    Timer2.setInterval(slideIntervalMs);
    connect(&Timer2, &QTimer::timeout, this, &FormAD::Timer2_Timer);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(countdownIntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &FormAD::Timer1_Timer);
    Timer2.start();

    const double tppY = twipsPerPixelY();
    m_topTwips = int(std::lround(screenGeometry().height() * tppY)) - bottomStripTwips;
    placeWindow();
    setWindowTitle(m_caption);
    const double tppX = twipsPerPixelX();
    WebAD->setGeometry(0, 0, frameGeometry().width() + TwipsToPixels(pageExtraWidthTwips, tppX),
                       frameGeometry().height() + TwipsToPixels(pageExtraHeightTwips, tppY));
    m_askedAtMs = m_clock.monotonicMs();
    WebAD->Navigate(page);
    raise();
    iCloseCount = 20;
}

double FormAD::twipsPerPixelX() const
{
    return TwipsPerPixel(logicalDpiX());
}

double FormAD::twipsPerPixelY() const
{
    return TwipsPerPixel(logicalDpiY());
}

// Puts the window flush with the screen's right edge at the current top, and works out
// where the slide stops. The window manager frames the window only once it is shown, so
// the outer size is taken again at every step.
void FormAD::placeWindow()
{
    const QRect screen = screenGeometry();
    const double tppY = twipsPerPixelY();
    const QSize outer = frameGeometry().size();
    const double stopTop =
        std::round(screen.height() * tppY - outer.height() * tppY - bottomStripTwips);
    iStopTop = qint16(std::clamp(stopTop, -32768.0, 32767.0));
    move(screen.x() + screen.width() - outer.width(), screen.y() + TwipsToPixels(m_topTwips, tppY));
}

void FormAD::BringForward()
{
    show();
    raise();
}

bool FormAD::showsOwnPage() const
{
    return !m_ownPage->isHidden();
}

void FormAD::onPageFinished(bool ok)
{
    m_pageLoaded = ok;
    showOwnPage(!ok);
}

// Read at every tick of the slide and the countdown, which run for as long as the window.
void FormAD::checkPageWait()
{
    if (!m_pageLoaded && !showsOwnPage() && m_clock.monotonicMs() - m_askedAtMs >= PageWaitMs)
        showOwnPage(true);
}

void FormAD::showOwnPage(bool own)
{
    m_ownPage->setVisible(own);
    WebAD->setVisible(!own);
}

void FormAD::Timer2_Timer()
{
    checkPageWait();
    m_topTwips -= slideStepTwips;
    placeWindow();
    if (m_topTwips < iStopTop) {
        Timer2.stop();
        Timer1.start();
    }
}

void FormAD::Timer1_Timer()
{
    checkPageWait();
    if (iCloseCount != 0) {
        --iCloseCount;
        setWindowTitle(m_caption
                       + QCoreApplication::translate("Notice", "[%1秒后关闭]").arg(iCloseCount));
        return;
    }
    Timer1.stop();
    close();
}
