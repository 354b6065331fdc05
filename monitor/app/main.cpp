#include "app/commandverbs.h"
#include "app/formloading.h"
#include "platform/openfilelimit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A verb such as --export-history does its work without a window and exits.
    if (const auto status = RunCommandVerb(argc, argv))
        return *status;
    // Every server waiting for its answer holds a descriptor: a long list needs more than
    // a desktop session's soft limit allows.
    RaiseOpenFileLimit();
    QApplication app(argc, argv);
    // The main window lives hidden in the notification area, and the exit command
    // ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    auto *splash = new FormLoading;
    splash->show();
    return QApplication::exec();
}
