#pragma once

#include <QString>

// The notice window's look: the skin the monitor uses, handed over as the path of its file
// (empty for the built-in look). A path that is not a skin gives the built-in look, as the
// monitor falls back to it.
void AttachNoticeSkin(const QString &skinPath);
