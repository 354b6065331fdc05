# Sources of monitor/ui/menutools (qorvinmon_ui)
list(APPEND UI_SOURCES
    ui/menutools/modulehttp.h ui/menutools/modulehttp.cpp)
