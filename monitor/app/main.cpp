#include "app/formloading.h"
#include "app/qttranslations.h"
#include "platform/openfilelimit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Every server waiting for its answer holds a descriptor: a long list needs more than
    // a desktop session's soft limit allows.
    RaiseOpenFileLimit();
    QApplication app(argc, argv);
    LoadQtTranslations(app, QLocale::system());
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
