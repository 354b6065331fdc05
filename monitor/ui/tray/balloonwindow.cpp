/*
 * Shows a notice in the top right corner of the primary screen until its time runs out or it is
 * clicked. The labels are built once and reused: ShowBalloon fills them, fits and places the
 * window, then shows it and starts the timer, so a new notice replaces the one on screen.
 */
#include "ui/tray/balloonwindow.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int Margin = 12;
constexpr int MaxTextWidth = 320;
constexpr int IconSize = 32;
} // namespace

BalloonWindow::BalloonWindow(QWidget *parent)
    // A tool-tip window: above the others, without frame and never in the task bar.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Keeps the keyboard focus in the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::PointingHandCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    setAutoFillBackground(true);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(IconSize, IconSize);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->addWidget(m_icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_text, 1, 1);

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(DisplayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonWindow::ShowBalloon(const QString &title, const QString &text, const QIcon &icon)
{
    m_title->setText(title);
    // A hidden label takes no room in the layout, so a notice without a title has no gap above its
    // text.
    m_title->setVisible(!title.isEmpty());
    m_text->setText(text);
    // A word-wrapped label asks for little width; give it that of its longest line.
    int lineWidth = 0;
    const QFontMetrics metrics(m_text->font());
    for (const QString &line : text.split(u'\n'))
        lineWidth = qMax(lineWidth, metrics.horizontalAdvance(line));
    // The spare character width keeps the longest line from wrapping: 200 pixels with an average
    // of 7 gives 207, while 400 is held at 320 and wraps.
    m_text->setMinimumWidth(qMin(lineWidth + metrics.averageCharWidth(), MaxTextWidth));
    m_text->setMaximumWidth(MaxTextWidth);
    m_icon->setPixmap(icon.pixmap(IconSize, IconSize));
    m_icon->setVisible(!icon.isNull());
    // The size has to be settled before placing, which counts back from the right edge by the
    // window's width.
    adjustSize();
    placeInCorner();
    show();
    raise();
    // Starting a running timer begins its interval anew, so a replacing notice gets the full time.
    m_closeTimer.start();
}

QString BalloonWindow::Title() const
{
    return m_title->text();
}

QString BalloonWindow::Text() const
{
    return m_text->text();
}

void BalloonWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Hidden first: a receiver of the click may show another balloon.
    m_closeTimer.stop();
    hide();
    emit Clicked();
}

void BalloonWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel past the rectangle's width and height; the reduction
    // keeps its right and bottom edges inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BalloonWindow::placeInCorner()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the 1: with right at 1919 and a width of 300,
    // x is 1608 and 12 pixels stay free.
    move(area.right() - width() - Margin + 1, area.top() + Margin);
}
