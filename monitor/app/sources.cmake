# Sources of monitor/app (qorvinmon_ui); main.cpp alone makes the executable.
list(APPEND UI_SOURCES
    app/formmain.h app/formmain.cpp
    app/formloading.h app/formloading.cpp
    app/repaintpacer.h app/repaintpacer.cpp)
