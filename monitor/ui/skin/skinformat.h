#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What makes a file a skin: a Qt style sheet in UTF-8 whose first line begins with the
// comment opener "/* qorvinmon skin" (an optional byte-order mark before it), no larger
// than MaxSkinFileBytes. Anything else is not a skin and leaves the look unchanged.

inline constexpr qint64 MaxSkinFileBytes = 1024 * 1024;

// The style sheet of a skin file's bytes; nullopt when the bytes are not a skin.
std::optional<QString> SkinStyleSheet(const QByteArray &bytes);
