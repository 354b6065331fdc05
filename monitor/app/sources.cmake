# Sources of monitor/app: the windows go into qorvinmon_ui; the headless entry and the
# command-line verbs into qorvinmon_headless, which links no Qt Widgets. main.cpp alone
# makes the executable.
target_sources(qorvinmon_ui PRIVATE
    app/formmain.h app/formmain.cpp
    app/commandbuttons.h app/commandbuttons.cpp
    app/mainhookups.h app/mainhookups.cpp
    app/mainlayout.h app/mainlayout.cpp
    app/mainmenus.h app/mainmenus.cpp
    app/mutecommands.h app/mutecommands.cpp
    app/maintray.h app/maintray.cpp
    app/serverdialogs.h app/serverdialogs.cpp
    app/statuspanels.h app/statuspanels.cpp
    app/thememenu.h app/thememenu.cpp
    app/formloading.h app/formloading.cpp
    app/qttranslations.h app/qttranslations.cpp
    app/repaintpacer.h app/repaintpacer.cpp
    app/historyhookup.h app/historyhookup.cpp)
target_sources(qorvinmon_headless PRIVATE
    app/commandlineverbs.h app/commandlineverbs.cpp
    app/exporthistory.h app/exporthistory.cpp
    app/headless.h app/headless.cpp
    app/headlessmonitor.h app/headlessmonitor.cpp
    app/serverlistverbs.h app/serverlistverbs.cpp)
