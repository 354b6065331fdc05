#pragma once

#include <QString>

// Skins of all windows: a skin is a Qt style sheet set on the application, so it reaches
// every window, also those created later. The default look is a style sheet built into
// the program.

// Attaches the built-in default look.
void SkinH_Attach();

// Attaches the skin in the file at `path`. A missing, unreadable or non-skin file leaves
// the current look as it is and returns false.
bool SkinH_AttachEx(const QString &path);

// Attaches the skin file of that name in the skin folder (SkinH_AttachEx); a name that
// would leave the folder attaches nothing.
bool AttachSkinFile(const QString &fileName);

// The file of the skin in use: the one last attached, empty while the built-in look is.
QString AttachedSkinPath();

// The start-up step: the default look, then the stored skin when its file exists.
void AttachStartupSkin();
