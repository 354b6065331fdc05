#pragma once

#include <QString>

class ProgramStarter;

// The console tests against one server, each in a terminal emulator: `telnet ADDRESS PORT`
// and `ping ADDRESS` (Linux ping runs until the user stops it). The terminal is the first
// one found of the desktop's own choice (xdg-terminal-exec, x-terminal-emulator) and the
// common terminal emulators, each given the tool and its operands as separate arguments.
//
// Each returns the reason, for the user, why nothing was started: no terminal emulator,
// no tool, a program that would not start, or a cell text that is empty or begins with
// '-' and would be read as an option. Empty when the console started.
QString StartTelnetConsole(ProgramStarter &starter, const QString &address, const QString &port);
QString StartPingConsole(ProgramStarter &starter, const QString &address);
