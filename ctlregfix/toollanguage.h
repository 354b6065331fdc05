#pragma once

#include <QString>

class QCoreApplication;

// Whether the tool speaks English: the first of LC_ALL, LC_MESSAGES and LANG that is set
// names an English locale ("en", "en_US.UTF-8", …). Every other locale, C and POSIX
// included, keeps the Chinese texts.
bool IsEnglishLocale(const QString &lcAll, const QString &lcMessages, const QString &lang);

// Installs the English translation for this process when the locale asks for it.
void InstallToolTranslation(QCoreApplication &app);
