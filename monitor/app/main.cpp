#include "app/commandlineverbs.h"
#include "app/formloading.h"
#include "app/formmain.h"
#include "app/qttranslations.h"
#include "config/programtranslation.h"
#include "platform/apppath.h"
#include "platform/desktophandover.h"
#include "platform/instancelock.h"
#include "platform/openfilelimit.h"
#include "platform/standarddescriptors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

// How long a second start waits for the running monitor to take its request.
constexpr int handoverTimeoutMs = 2000;

// A second start over the folder: a desktop monitor there brings its window forward (a
// login start asks for no window) and this start is done with 0; any other monitor there
// refuses it.
int secondStart(bool inTray)
{
    const auto request =
        inTray ? DesktopHandover::Request::Presence : DesktopHandover::Request::Show;
    if (DesktopHandover::handOver(GetAppPath(), handoverTimeoutMs, request))
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(InstanceRunningText(GetAppPath())));
    QMessageBox::warning(nullptr, QCoreApplication::translate("FormMain", "Qorvin服务器监控"),
                         InstanceRunningText(GetAppPath()));
    return InstanceRunningExitCode;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything opens a descriptor: started with 0-2 closed, the next ones would
    // take their numbers.
    OpenClosedStandardDescriptors();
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
    // The login entry starts the program with --tray: it loads without showing a window.
    const bool inTray = QApplication::arguments().contains(QStringLiteral("--tray"));
    if (locked == InstanceLock::Outcome::HeldElsewhere)
        return secondStart(inTray);
    // The main window lives hidden in the notification area, and the exit command
    // ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    DesktopHandover handover;
    if (locked == InstanceLock::Outcome::Locked && !handover.listen(GetAppPath()))
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("A second start cannot reach this monitor: %1")
                                    .arg(DesktopHandover::socketPath(GetAppPath()))));
    auto *splash = new FormLoading;
    FormMain *window = splash->mainWindow();
    QObject::connect(&handover, &DesktopHandover::ShowRequested, window, [window] {
        // Mapped while still marked minimised, the window would be iconified again at once.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->RestoreFromTray();
        window->raise();
    });
    if (inTray)
        splash->setStartInTray(true);
    else
        splash->show();
    return QApplication::exec();
}
