#pragma once

#include <QString>

class ProgramStarter;

// The console tests against one server, each in the desktop's terminal emulator:
// `x-terminal-emulator -e telnet ADDRESS PORT` and `x-terminal-emulator -e ping ADDRESS`
// (Linux ping runs until the user stops it). Nothing is started, and false returned,
// when the terminal emulator or the tool is missing, or when a cell text is empty or
// begins with '-' and would be read as an option.
bool StartTelnetConsole(ProgramStarter &starter, const QString &address, const QString &port);
bool StartPingConsole(ProgramStarter &starter, const QString &address);
