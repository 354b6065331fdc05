# Sources of monitor/ui
list(APPEND UI_SOURCES
    ui/monitortablemodel.h ui/monitortablemodel.cpp)
list(APPEND UI_SOURCES
    ui/traymessage.h ui/traymessage.cpp
    ui/traydata.h ui/traydata.cpp
    ui/trayimages.h ui/trayimages.cpp
    ui/balloonwindow.h ui/balloonwindow.cpp
    ui/moduletrayicon.h ui/moduletrayicon.cpp
    ui/moduleplaysnd.h ui/moduleplaysnd.cpp)
