#include "formmain.h"
#include "toollanguage.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallToolTranslation(app);
    FormMain form;
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
