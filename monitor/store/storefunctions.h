#pragma once

#include <QString>

struct sqlite3;

// The ports a server may be stored with, and why any other is refused.
inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 65535;
QString PortRangeText();

// SQL functions that the statements of this program rely on, registered on a connection:
//
// contains(text, keyword): 1 when keyword occurs in text, letter case ignored in every
//   script (not only ASCII); % and _ are ordinary characters; a null argument never
//   matches. Numbers are tested on their decimal text.
// strict_integer(value): the value as an integer when it is one or a text that is one,
//   otherwise the statement fails with a readable description. Keys given as text go
//   through it, so a bad key fails instead of silently matching nothing.
// port_in_range(value): the value unchanged, unless it reads as a number outside 1..65535
//   (as the Port column would store it): then the statement fails, naming the range.
//   Whether a port is an integer at all is the column's own check.
bool RegisterStoreFunctions(sqlite3 *db);
