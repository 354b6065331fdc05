/*
 * Starts Qt, fills the window's file list and shows it.
 */
#include "formmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FormMain form;
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
