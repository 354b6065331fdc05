# Sources of monitor/ui/menutools (qorvinmon_ui)
target_sources(qorvinmon_ui PRIVATE
    ui/menutools/modulehttp.h ui/menutools/modulehttp.cpp)
