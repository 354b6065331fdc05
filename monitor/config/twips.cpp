/*
 * Converts between twips and pixels: at 120 dpi a pixel is 1440 / 120 = 12 twips, so 1000 twips
 * round to 83 pixels.
 */
#include "config/twips.h"

#include <cmath>

double TwipsPerPixel(int logicalDpi)
{
    return logicalDpi > 0 ? 1440.0 / logicalDpi : 15.0;
}

int TwipsToPixels(double twips, double twipsPerPixel)
{
    return int(std::lround(twips / twipsPerPixel));
}
