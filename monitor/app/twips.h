#pragma once

class QWidget;

// Geometry in the settings file is in twips: 1440 per inch of the screen's logical DPI.
double TwipsPerPixelX(const QWidget &widget);
double TwipsPerPixelY(const QWidget &widget);
