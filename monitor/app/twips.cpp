/*
 * Derives twips per pixel from logical DPI: 96 gives 15, also the fallback.
 */
#include "app/twips.h"

#include <QWidget>

double TwipsPerPixelX(const QWidget &widget)
{
    const int dpi = widget.logicalDpiX();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

double TwipsPerPixelY(const QWidget &widget)
{
    const int dpi = widget.logicalDpiY();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
