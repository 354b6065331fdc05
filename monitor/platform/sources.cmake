# Sources of monitor/platform (qorvinmon_core). The system's own files are chosen by the
# system the build is for; there is one for Linux.
target_sources(qorvinmon_core PRIVATE
    platform/apppath.h platform/apppath.cpp
    platform/codepagetext.h platform/codepagetext.cpp
    platform/tcpclient.h platform/tcpclient.cpp
    platform/pendingconnects.h
    platform/openfilelimit.h platform/openfilelimit.cpp
    platform/instancelock.h platform/instancelock.cpp
    platform/desktophandover.h platform/desktophandover.cpp
    platform/stopsignals.h
    platform/standarddescriptors.h
    platform/exporttarget.h
    platform/hostlookup.h platform/hostlookup.cpp
    platform/programstarter.h platform/programstarter.cpp
    platform/consoletools.h platform/consoletools.cpp
    platform/systeminfo.h platform/systeminfo.cpp
    platform/echostatus.h
    platform/icmpecho.h
    platform/routecheck.h)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(qorvinmon_core PRIVATE
        platform/icmppackets_linux.h platform/icmppackets_linux.cpp
        platform/icmpsockets_linux.h platform/icmpsockets_linux.cpp
        platform/receivestamps_linux.cpp
        platform/icmpecho_linux.cpp
        platform/pendingconnects_linux.cpp
        platform/instancelock_linux.cpp
        platform/stopsignals_linux.cpp
        platform/routecheck_linux.cpp
        platform/standarddescriptors_linux.cpp
        platform/exporttarget_linux.cpp)
else()
    message(FATAL_ERROR
        "qorvinmon is built for Linux only: monitor/platform has no ICMP echo layer and no "
        "watcher of pending connects for ${CMAKE_SYSTEM_NAME}. Add "
        "platform/icmpecho_<system>.cpp and platform/pendingconnects_<system>.cpp and choose "
        "them here.")
endif()
