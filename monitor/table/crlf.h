#pragma once

#include <QString>

// The line break of the program's texts: balloons, tooltips, failure texts, requests.
inline const QString CrLf = QStringLiteral("\r\n");
