/*
 * Installs the built-in English translation into the application and records the language in one
 * process-wide variable, which changes only once the translator is in place.
 */
#include "config/programtranslation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

ProgramLanguage installed = ProgramLanguage::Chinese;

} // namespace

ProgramLanguage InstalledProgramLanguage()
{
    return installed;
}

bool InstallProgramTranslation(QCoreApplication &app, ProgramLanguage language)
{
    if (language == ProgramLanguage::Chinese)
        return true;
    // Owned by the application, so it must be deleted by hand only when loading or installing
    // fails.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/qorvinmon_en.qm"))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = language;
    return true;
}
