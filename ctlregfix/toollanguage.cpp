#include "toollanguage.h"

#include <QCoreApplication>
#include <QTranslator>

bool IsEnglishLocale(const QString &lcAll, const QString &lcMessages, const QString &lang)
{
    for (const QString *variable : {&lcAll, &lcMessages, &lang}) {
        if (variable->isEmpty())
            continue;
        return *variable == u"en" || variable->startsWith(u"en_") || variable->startsWith(u"en.")
               || variable->startsWith(u"en@");
    }
    return false;
}

void InstallToolTranslation(QCoreApplication &app)
{
    if (!IsEnglishLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                         qEnvironmentVariable("LANG")))
        return;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/ctlregfix_en.qm"))
        || !QCoreApplication::installTranslator(translator))
        delete translator;
}
