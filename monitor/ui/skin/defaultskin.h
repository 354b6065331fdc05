#pragma once

#include <QString>

// The built-in default look: the style sheet of the shipped skinh.she, compiled in so
// the program looks the same without its Skin folder.
QString DefaultSkinStyleSheet();
