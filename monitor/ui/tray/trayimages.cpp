/*
 * Draws the built-in tray pictures in code and loads other icons from files. Each drawing starts
 * from a transparent QImage and becomes a QPixmap inside a QIcon, so TrayPicture and
 * TrayImageFromFile need a running QGuiApplication. ProgramImage stops at the QImage.
 */
#include "ui/tray/trayimages.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int SmallSize = 16;
// The 32x32 form comes first, as the platform expects of a program icon.
constexpr int ProgramSizes[] = {32, 16, 24, 48, 64};

// The fill is needed because a new QImage of a given size holds uninitialised pixels.
QImage blankImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A monitor screen with a pulse line, on a small stand.
QImage drawProgramImage(int size)
{
    QImage image = blankImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below lie on a 32 x 32 grid. At size 16 the factor is 0.5, so the pulse
    // line's width of 2.2 becomes 1.1 pixels; at 64 it becomes 4.4.
    p.scale(size / 32.0, size / 32.0);

    // Stand.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x45, 0x4f, 0x5c));
    // Painted first because the case covers its top: the stand starts at y 23 and the case reaches
    // down to 24, which leaves no gap.
    p.drawRect(QRectF(13, 23, 6, 4));
    p.drawRoundedRect(QRectF(8, 26.5, 16, 3.5), 1.5, 1.5);

    // Case and screen.
    p.setBrush(QColor(0x2b, 0x33, 0x3d));
    p.drawRoundedRect(QRectF(1.5, 3, 29, 21), 3, 3);
    QLinearGradient glass(0, 5, 0, 21);
    glass.setColorAt(0, QColor(0x1f, 0x6f, 0xb5));
    glass.setColorAt(1, QColor(0x10, 0x3d, 0x6b));
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(4, 5.5, 24, 16), 1.5, 1.5);

    // Pulse line across the screen.
    QPainterPath pulse;
    pulse.moveTo(5.5, 14);
    pulse.lineTo(11, 14);
    pulse.lineTo(13.5, 9);
    pulse.lineTo(17, 19);
    pulse.lineTo(19.5, 12);
    pulse.lineTo(21, 14);
    pulse.lineTo(26.5, 14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x5c, 0xf0, 0x7a), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(pulse);
    return image;
}

QImage drawEnvelopeImage()
{
    QImage image = blankImage(SmallSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With a pen one pixel wide, edges on half coordinates fill whole pixels: the left edge at 1.5
    // covers 1 to 2 and stays sharp under antialiasing.
    const QRectF body(1.5, 3.5, 13, 9);
    p.setPen(QPen(QColor(0x5a, 0x4a, 0x1e), 1));
    p.setBrush(QColor(0xff, 0xe8, 0x8a));
    p.drawRect(body);
    // The flap.
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    // Both flap lines meet at x 8, midway between the body's edges at 1.5 and 14.5.
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    return image;
}

} // namespace

QIcon TrayPicture(int index)
{
    QIcon icon;
    switch (index) {
    case TrayPictureIndex::Program:
        for (const int size : ProgramSizes)
            icon.addPixmap(QPixmap::fromImage(drawProgramImage(size)));
        break;
    case TrayPictureIndex::Transparent:
        icon.addPixmap(QPixmap::fromImage(blankImage(SmallSize)));
        break;
    case TrayPictureIndex::Envelope:
        icon.addPixmap(QPixmap::fromImage(drawEnvelopeImage()));
        break;
    default:
        break;
    }
    return icon;
}

QImage ProgramImage(int size)
{
    return drawProgramImage(size);
}

QIcon TrayImageFromFile(const QString &path)
{
    QImageReader reader(path);
    // Must be set before read. The aspect ratio is not kept: a 48 x 24 picture is squeezed to 16 x
    // 16.
    reader.setScaledSize(QSize(SmallSize, SmallSize));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}
