#pragma once

#include <QFont>

// A Chinese serif font at pointSize: 宋体 where it is installed, else another installed
// Song-style face, else the first installed font that covers simplified Chinese.
QFont CjkSerifFont(qreal pointSize);
