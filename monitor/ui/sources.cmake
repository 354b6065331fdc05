# Sources of monitor/ui
list(APPEND UI_SOURCES
    ui/monitortablemodel.h ui/monitortablemodel.cpp)
