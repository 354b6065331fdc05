# Sources of monitor/ui/tray (qorvinmon_ui)
target_sources(qorvinmon_ui PRIVATE
    ui/tray/traymessage.h ui/tray/traymessage.cpp
    ui/tray/traydata.h ui/tray/traydata.cpp
    ui/tray/trayimages.h ui/tray/trayimages.cpp
    ui/tray/balloonwindow.h ui/tray/balloonwindow.cpp
    ui/tray/desktopnotification.h ui/tray/desktopnotification.cpp
    ui/tray/trayprotocol.h ui/tray/trayprotocol.cpp
    ui/tray/dbusmenuexporter.h ui/tray/dbusmenuexporter.cpp
    ui/tray/statusnotifieritem.h ui/tray/statusnotifieritem.cpp
    ui/tray/moduletrayicon.h ui/tray/moduletrayicon.cpp
    ui/tray/moduleplaysnd.h ui/tray/moduleplaysnd.cpp)
