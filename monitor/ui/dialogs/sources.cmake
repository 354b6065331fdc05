# Sources of monitor/ui/dialogs (qorvinmon_ui): one pair of files per window, and the
# pieces the server dialogs share.
target_sources(qorvinmon_ui PRIVATE
    ui/dialogs/messagebox.h ui/dialogs/messagebox.cpp
    ui/dialogs/formsetup.h ui/dialogs/formsetup.cpp
    ui/dialogs/windowplacement.h ui/dialogs/windowplacement.cpp
    ui/dialogs/filedialogfolder.h ui/dialogs/filedialogfolder.cpp
    ui/dialogs/statusconfirmation.h ui/dialogs/statusconfirmation.cpp
    ui/dialogs/frmabout.h ui/dialogs/frmabout.cpp
    ui/dialogs/formserverfields.h ui/dialogs/formserverfields.cpp
    ui/dialogs/formserverconnection.h ui/dialogs/formserverconnection.cpp
    ui/dialogs/formserverbase.h ui/dialogs/formserverbase.cpp
    ui/dialogs/formserver.h ui/dialogs/formserver.cpp
    ui/dialogs/formserveredit.h ui/dialogs/formserveredit.cpp
    ui/dialogs/forminfo.h ui/dialogs/forminfo.cpp
    ui/dialogs/formfind.h ui/dialogs/formfind.cpp
    ui/dialogs/formimportpreview.h ui/dialogs/formimportpreview.cpp)
