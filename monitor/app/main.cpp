#include "app/commandlineverbs.h"
#include "app/formloading.h"
#include "app/qttranslations.h"
#include "config/programtranslation.h"
#include "platform/apppath.h"
#include "platform/instancelock.h"
#include "platform/openfilelimit.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char **argv)
{
    // Every server waiting for its answer holds a descriptor: a long list needs more than
    // a desktop session's soft limit allows.
    RaiseOpenFileLimit();
    // The verbs need no display: they never make a QApplication.
    if (const CommandLineVerb *verb = FindCommandLineVerb(argc, argv)) {
        QCoreApplication app(argc, argv);
        InstallProgramTranslation(app, ReadProgramLanguage());
        return verb->run(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    const ProgramLanguage language = ReadProgramLanguage();
    InstallProgramTranslation(app, language);
    LoadQtTranslations(app, QLocale::system(), language);
    InstanceLock lock;
    const InstanceLock::Outcome locked = lock.Lock(GetAppPath());
    if (locked == InstanceLock::Outcome::Failed) {
        // The program runs all the same; the line says a second one would not be refused.
        std::fprintf(stderr, "%s\n",
                     qPrintable(InstanceUnlockedText(GetAppPath(), lock.FailureReason())));
    }
    if (locked == InstanceLock::Outcome::HeldElsewhere) {
        std::fprintf(stderr, "%s\n", qPrintable(InstanceRunningText(GetAppPath())));
        QMessageBox::warning(nullptr, QStringLiteral("Qorvin服务器监控"),
                             InstanceRunningText(GetAppPath()));
        return InstanceRunningExitCode;
    }
    // The main window lives hidden in the notification area, and the exit command
    // ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    auto *splash = new FormLoading;
    // The login entry starts the program with --tray: it loads without showing a window.
    if (QApplication::arguments().contains(QStringLiteral("--tray")))
        splash->SetStartInTray(true);
    else
        splash->show();
    return QApplication::exec();
}
