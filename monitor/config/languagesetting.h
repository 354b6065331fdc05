#pragma once

#include <QString>

// The language the program speaks. Chinese texts are the sources; English comes from the
// translation built into the program.
enum class ProgramLanguage { Chinese, English };

// `[SETUP] LANGUAGE`: "auto" (the default), "zh_CN" or "en".
inline constexpr QStringView LanguageKey = u"LANGUAGE";

// The choice for a setting value and the locale variables (LC_ALL, LC_MESSAGES, LANG, in
// the order the C library reads them: the first one set and not empty decides). "auto"
// and anything unknown take English for an English locale ("en", "en_US.UTF-8", …) and
// Chinese for every other one, the C and POSIX locales included.
ProgramLanguage ChooseLanguage(const QString &setting, const QString &lcAll,
                               const QString &lcMessages, const QString &lang);

// The choice for this process: the settings file's value and this environment.
ProgramLanguage ReadProgramLanguage();
QString ReadLanguageSetting();
// The value the settings file holds ("auto" without one), leaving the file as it is.
QString StoredLanguageSetting();
void WriteLanguageSetting(const QString &value);
