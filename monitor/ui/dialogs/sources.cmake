# Sources of monitor/ui/dialogs (qorvinmon_ui): one pair of files per window.
list(APPEND UI_SOURCES
    ui/dialogs/formsetup.h ui/dialogs/formsetup.cpp
    ui/dialogs/frmabout.h ui/dialogs/frmabout.cpp)
