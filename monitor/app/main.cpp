#include "app/formloading.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The main window lives hidden in the notification area, and the exit command
    // ends the process itself.
    QApplication::setQuitOnLastWindowClosed(false);
    auto *splash = new FormLoading;
    splash->show();
    return QApplication::exec();
}
