#pragma once

#include <QStringList>

class ProgramStarter;

// Desktop programs that show the system's hardware and software, in the order they
// are tried.
const QStringList &SystemInfoPrograms();

// Starts the first of those programs found on the search path; false when none is
// found or it cannot be started.
bool StartSystemInfoProgram(ProgramStarter &starter);
