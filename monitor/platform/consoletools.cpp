#include "platform/consoletools.h"

#include "platform/programstarter.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// A terminal emulator and the arguments that come before the command it is to run; the
// command's own arguments follow, one argument each.
struct Terminal
{
    const char *program;
    QStringList beforeCommand;
};

// The desktop's choices first, then the common terminals of the desktops; xterm last.
const Terminal terminals[] = {
    {"xdg-terminal-exec", {}},
    {"x-terminal-emulator", {QStringLiteral("-e")}},
    {"gnome-terminal", {QStringLiteral("--")}},
    {"konsole", {QStringLiteral("-e")}},
    {"xfce4-terminal", {QStringLiteral("-x")}},
    {"mate-terminal", {QStringLiteral("-x")}},
    {"lxterminal", {QStringLiteral("-e")}},
    {"qterminal", {QStringLiteral("-e")}},
    {"alacritty", {QStringLiteral("-e")}},
    {"kitty", {}},
    {"foot", {}},
    {"xterm", {QStringLiteral("-e")}},
};

// A cell text that can only be an operand of the tool.
bool isOperand(const QString &text)
{
    return !text.isEmpty() && !text.startsWith(u'-');
}

QString startInTerminal(ProgramStarter &starter, const QString &tool, const QStringList &operands)
{
    for (const QString &operand : operands) {
        if (!isOperand(operand))
            return QCoreApplication::translate("ConsoleTools",
                                               "无法打开控制台:服务器地址或端口为空或以“-”开头");
    }
    if (starter.Find(tool).isEmpty())
        return QCoreApplication::translate("ConsoleTools", "无法打开控制台:找不到 %1 程序")
            .arg(tool);
    for (const Terminal &terminal : terminals) {
        const QString program = starter.Find(QString::fromLatin1(terminal.program));
        if (program.isEmpty())
            continue;
        if (!starter.Start(program, terminal.beforeCommand + QStringList{tool} + operands))
            return QCoreApplication::translate("ConsoleTools", "无法打开控制台:%1 无法启动")
                .arg(program);
        return {};
    }
    return QCoreApplication::translate("ConsoleTools", "无法打开控制台:找不到终端程序(如 xterm)");
}

// ping and telnet take an IPv6 literal without the brackets a URL-style address has.
QString withoutBrackets(const QString &address)
{
    if (address.size() > 2 && address.startsWith(u'[') && address.endsWith(u']'))
        return address.mid(1, address.size() - 2);
    return address;
}

} // namespace

QString StartTelnetConsole(ProgramStarter &starter, const QString &address, const QString &port)
{
    return startInTerminal(starter, QStringLiteral("telnet"), {withoutBrackets(address), port});
}

QString StartPingConsole(ProgramStarter &starter, const QString &address)
{
    return startInTerminal(starter, QStringLiteral("ping"), {withoutBrackets(address)});
}
