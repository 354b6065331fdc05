#pragma once

#include <QString>

#include <optional>

// The machine type in the PE header of an executable image (a control, a DLL), or nothing
// when the file cannot be read or is no PE image.
std::optional<quint16> ReadPeMachine(const QString &path);

// Whether the machine type is one of a 32-bit image (x86 or 32-bit ARM).
bool IsMachine32Bit(std::optional<quint16> machine);
