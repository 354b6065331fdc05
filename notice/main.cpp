// The notice program: shows the notice window of the monitor that starts it, and ends
// when the window closes or the monitor ends.
//
//   qorvinmon_notice [--language en] PAGE VERSION [SKIN]

#include "formad.h"
#include "monitorchannel.h"
#include "noticeskin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QTranslator>
#include <unistd.h>

int main(int argc, char **argv)
{
    // The web engine shares its graphics contexts with the window's; it has to be asked
    // for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the notice window of the qorvinmon server monitor."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("page"),
                                 QStringLiteral("The address of the notice page."));
    parser.addPositionalArgument(QStringLiteral("version"),
                                 QStringLiteral("The version shown in the window's title."));
    parser.addPositionalArgument(
        QStringLiteral("skin"),
        QStringLiteral("The monitor's skin file (none: the built-in look)."),
        QStringLiteral("[skin]"));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("The monitor's language: zh_CN (the default) or en."),
        QStringLiteral("language"), QStringLiteral("zh_CN"));
    parser.addOption(language);
    parser.process(app);
    QTranslator english;
    if (parser.value(language) == u"en"
        && english.load(QStringLiteral(":/i18n/qorvinmon_notice_en.qm")))
        QCoreApplication::installTranslator(&english);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2 && arguments.size() != 3)
        parser.showHelp(2);
    AttachNoticeSkin(arguments.value(2));

    // A tool window does not end the application when it closes; its end does.
    QPointer<FormAD> notice = new FormAD(QUrl(arguments[0]), arguments[1]);
    QObject::connect(notice, &QObject::destroyed, &app, &QCoreApplication::quit);
    MonitorChannel monitor(STDIN_FILENO);
    QObject::connect(&monitor, &MonitorChannel::RaiseRequested, notice, &FormAD::BringForward);
    QObject::connect(&monitor, &MonitorChannel::Ended, notice, &QWidget::close);
    notice->show();
    return QApplication::exec();
}
