#pragma once

class FormMain;
class QPushButton;
class QWidget;

// The row of command buttons over the result list, each calling the main window's command.
// Each button carries its name as objectName, for skins and tests.
struct CommandButtons
{
    // Lays the buttons out on `parent` from `left` pixels on.
    CommandButtons(FormMain &window, QWidget &parent, int left);

    QPushButton *CmdLoad = nullptr;
    QPushButton *CmdListErr = nullptr;
    QPushButton *CmdFind = nullptr;
    QPushButton *CmdServer = nullptr;
    QPushButton *CmdStart = nullptr;
    QPushButton *CmdSetup = nullptr;
    QPushButton *CmdExit = nullptr;
};
