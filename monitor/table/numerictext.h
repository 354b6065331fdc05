#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The three ways this program reads a text as a number, and its 16-bit counters.

// Value of the longest leading decimal number after leading blanks ("12ms" -> 12,
// " 3.5x" -> 3.5); 0 when the text does not begin with a number.
double NumericValue(QStringView text);

// The whole text (blanks around it allowed) must be a decimal number; nullopt otherwise.
std::optional<double> StrictNumber(QStringView text);

// Nearest 16-bit integer, halves to the even neighbour; nullopt outside -32768..32767
// or for a value that is not finite.
std::optional<qint16> RoundToInt16(double value);

// Nearest 32-bit integer, halves to the even neighbour; nullopt outside the 32-bit range
// or for a value that is not finite.
std::optional<qint32> RoundToInt32(double value);

// Adds delta to a 16-bit counter; a step that would leave the 16-bit range is skipped
// and reported as false.
bool AddToInt16(qint16 &counter, int delta = 1);

// Shortest decimal form of a number: 3 never 3.0, 2.5 stays 2.5.
QString ShortestDecimal(double value);
