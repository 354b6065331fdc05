# Sources of monitor/ui/resultlist (qorvinmon_ui)
target_sources(qorvinmon_ui PRIVATE
    ui/resultlist/monitortablemodel.h ui/resultlist/monitortablemodel.cpp
    ui/resultlist/onelinecelldelegate.h ui/resultlist/onelinecelldelegate.cpp
    ui/resultlist/resultlist.h ui/resultlist/resultlist.cpp)
