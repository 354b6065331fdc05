#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

// A text that the store takes as an integer key or port: optional blanks around an
// optional sign and decimal digits, within 64 bits. Anything else is nullopt.
std::optional<qint64> IntegerFromText(QStringView text);
