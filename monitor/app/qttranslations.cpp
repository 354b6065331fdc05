/*
 * Installs Qt's own translation for a locale, trying the locale first unless it is English or C,
 * and then Simplified Chinese. An English program returns at once with success.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Loads Qt's catalogue for one locale from Qt's translations folder.
bool loadCatalogue(QTranslator &translator, const QLocale &locale)
{
    return translator.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace

bool LoadQtTranslations(QCoreApplication &app, const QLocale &locale, ProgramLanguage language)
{
    if (language == ProgramLanguage::English)
        return true;
    auto *translator = new QTranslator(&app);
    const bool english = locale.language() == QLocale::English || locale.language() == QLocale::C;
    const bool loaded =
        (!english && loadCatalogue(*translator, locale))
        || loadCatalogue(*translator, QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript,
                                              QLocale::China));
    // The application owns the translator as its parent, so one that failed to load or install is
    // deleted here instead of staying until exit.
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
