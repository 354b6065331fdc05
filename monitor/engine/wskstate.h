#pragma once

#include <QString>
#include <array>

// Display names of the TCP client states 0..9.
using WskStateNames = std::array<QString, 10>;
WskStateNames FillWskStateNames();
