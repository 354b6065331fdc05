#pragma once

// Geometry in the settings file is in twips: 1440 per inch of the screen's logical DPI.

// Twips per pixel at a logical DPI; 15 (96 dpi) when the DPI is unknown.
double TwipsPerPixel(int logicalDpi);

// Nearest whole pixel of a length in twips.
int TwipsToPixels(double twips, double twipsPerPixel);
