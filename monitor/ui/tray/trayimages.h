#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The notification-area pictures, by number.
namespace TrayPictureIndex {
inline constexpr int Program = 0;     // the program's icon, several sizes, 32x32 first
inline constexpr int Transparent = 1; // a fully transparent 16x16 icon
inline constexpr int Envelope = 2;    // a 16x16 envelope
inline constexpr int Count = 3;
} // namespace TrayPictureIndex

// The picture of that number, drawn afresh; a null icon for any other number.
QIcon TrayPicture(int index);

// The program's icon drawn at size x size pixels (also exported for the desktop's menus).
QImage ProgramImage(int size);

// An icon file loaded at 16x16; a null icon when the file cannot be read.
QIcon TrayImageFromFile(const QString &path);
