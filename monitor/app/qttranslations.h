#pragma once

#include "config/languagesetting.h"

#include <QLocale>

class QCoreApplication;

// Qt's own texts (message box buttons, the text boxes' context menus) in the user's
// language, beside the program's Chinese captions. A locale that Qt has no translation
// for, and an English or C locale, whose Qt texts would be English among Chinese
// captions, get Simplified Chinese. A program speaking English keeps Qt's own English.
// Returns false when no translation could be loaded (the texts stay English); the
// translator lives as long as `app`.
bool LoadQtTranslations(QCoreApplication &app, const QLocale &locale,
                        ProgramLanguage language = ProgramLanguage::Chinese);
