# Sources of monitor/app: the windows feed qorvinmon_ui; the headless entry and the
# command-line verbs feed qorvinmon_headless, which links no Qt Widgets. main.cpp alone
# makes the executable.
list(APPEND UI_SOURCES
    app/formmain.h app/formmain.cpp
    app/formloading.h app/formloading.cpp)
list(APPEND HEADLESS_SOURCES
    app/commandlineverbs.h app/commandlineverbs.cpp
    app/headless.h app/headless.cpp
    app/headlessmonitor.h app/headlessmonitor.cpp)
