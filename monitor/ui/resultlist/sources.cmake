# Sources of monitor/ui/resultlist (qorvinmon_ui)
list(APPEND UI_SOURCES
    ui/resultlist/monitortablemodel.h ui/resultlist/monitortablemodel.cpp
    ui/resultlist/onelinecelldelegate.h ui/resultlist/onelinecelldelegate.cpp
    ui/resultlist/resultlist.h ui/resultlist/resultlist.cpp)
