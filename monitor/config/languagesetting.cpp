/*
 * Picks the program's language from the stored setting and the locale variables, and reads and
 * writes that setting. ChooseLanguage works on its arguments alone; ReadProgramLanguage supplies
 * them from the settings file and the environment. Nothing is cached here, so a written value
 * counts from the next ReadProgramLanguage call.
 */
#include "config/languagesetting.h"

#include "config/moduleini.h"
#include "config/profilefile.h"
#include "config/settings.h"

#include <QtGlobal>

namespace {

// The character after "en" is checked so that other codes beginning with these letters do not
// match.
bool isEnglishLocale(const QString &name)
{
    return name == u"en" || name.startsWith(u"en_") || name.startsWith(u"en.")
           || name.startsWith(u"en@");
}

} // namespace

ProgramLanguage ChooseLanguage(const QString &setting, const QString &lcAll,
                               const QString &lcMessages, const QString &lang)
{
    const QString value = setting.trimmed();
    if (value.compare(u"en", Qt::CaseInsensitive) == 0)
        return ProgramLanguage::English;
    if (value.compare(u"zh_CN", Qt::CaseInsensitive) == 0)
        return ProgramLanguage::Chinese;
    // LC_ALL=C with LANG=en_US.UTF-8 gives Chinese: the first variable with a text decides, and
    // later ones are not consulted.
    for (const QString *variable : {&lcAll, &lcMessages, &lang}) {
        if (!variable->isEmpty())
            return isEnglishLocale(*variable) ? ProgramLanguage::English : ProgramLanguage::Chinese;
    }
    return ProgramLanguage::Chinese;
}

QString ReadLanguageSetting()
{
    return ReadIniString(SettingsSection::Setup.toString(), LanguageKey.toString(),
                         QStringLiteral("auto"));
}

QString StoredLanguageSetting()
{
    const QString value = ProfileFile(GetIniPath())
                              .readString(SettingsSection::Setup, LanguageKey, QString(), 64)
                              .trimmed();
    return value.isEmpty() ? QStringLiteral("auto") : value;
}

void WriteLanguageSetting(const QString &value)
{
    WriteIniString(SettingsSection::Setup.toString(), LanguageKey.toString(), value);
}

ProgramLanguage ReadProgramLanguage()
{
    // An unset variable arrives as an empty string and is skipped like an empty one.
    return ChooseLanguage(ReadLanguageSetting(), qEnvironmentVariable("LC_ALL"),
                          qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
}
