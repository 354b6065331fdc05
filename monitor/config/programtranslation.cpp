#include "config/programtranslation.h"

#include <QCoreApplication>
#include <QTranslator>

bool InstallProgramTranslation(QCoreApplication &app, ProgramLanguage language)
{
    if (language == ProgramLanguage::Chinese)
        return true;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/qorvinmon_en.qm"))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
