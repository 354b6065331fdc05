#include "platform/consoletools.h"

#include "platform/programstarter.h"

#include <QStringList>

namespace {

const QString terminalEmulator = QStringLiteral("x-terminal-emulator");

// A cell text that can only be an operand of the tool.
bool isOperand(const QString &text)
{
    return !text.isEmpty() && !text.startsWith(u'-');
}

bool startInTerminal(ProgramStarter &starter, const QString &tool, const QStringList &operands)
{
    for (const QString &operand : operands) {
        if (!isOperand(operand))
            return false;
    }
    const QString terminal = starter.Find(terminalEmulator);
    if (terminal.isEmpty() || starter.Find(tool).isEmpty())
        return false;
    return starter.Start(terminal, QStringList{QStringLiteral("-e"), tool} + operands);
}

// ping and telnet take an IPv6 literal without the brackets a URL-style address has.
QString withoutBrackets(const QString &address)
{
    if (address.size() > 2 && address.startsWith(u'[') && address.endsWith(u']'))
        return address.mid(1, address.size() - 2);
    return address;
}

} // namespace

bool StartTelnetConsole(ProgramStarter &starter, const QString &address, const QString &port)
{
    return startInTerminal(starter, QStringLiteral("telnet"), {withoutBrackets(address), port});
}

bool StartPingConsole(ProgramStarter &starter, const QString &address)
{
    return startInTerminal(starter, QStringLiteral("ping"), {withoutBrackets(address)});
}
