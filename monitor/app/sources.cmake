# Sources of monitor/app (qorvinmon_ui); main.cpp alone makes the executable.
list(APPEND UI_SOURCES
    app/formmain.h app/formmain.cpp
    app/formloading.h app/formloading.cpp
    app/commandverbs.h app/commandverbs.cpp
    app/exporthistory.h app/exporthistory.cpp
    app/historyhookup.h app/historyhookup.cpp)
