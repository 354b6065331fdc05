#pragma once

#include "app/formmain.h"
#include "programfolder.h"

// The main window as a user has it, loaded in a temporary program folder and shown, whose
// exit does not end the process: what the benchmarks measure the real window's cost on.
struct ShownMainWindow
{
    ShownMainWindow()
    {
        window.SetProcessEnderForTesting([] {});
        window.Form_Load();
        window.show();
    }

    ProgramFolder folder; // made first: the window reads its files from it
    FormMain window;
};
