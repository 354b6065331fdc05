#pragma once

#include <QString>

// Exports write their file beside the target and rename it over, which would replace a
// device, a pipe or a socket with a regular file (as root, /dev/full itself). A target
// that exists and is not a regular file (or a link to one) is refused instead.
// Empty text when the path may be written, else the message saying why not.
QString ExportTargetRefusal(const QString &path);
