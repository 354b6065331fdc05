#pragma once

#include "config/languagesetting.h"

class QCoreApplication;

// Puts the program's texts into `language` for this process: English installs the
// translation built into the program; Chinese, the source language, installs nothing.
// Returns false when the translation could not be loaded (the texts stay Chinese).
bool InstallProgramTranslation(QCoreApplication &app, ProgramLanguage language);

// The language installed for this process (Chinese until one is installed), for the
// programs the monitor starts, which speak its language.
ProgramLanguage InstalledProgramLanguage();
