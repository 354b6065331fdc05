# Sources of monitor/table (qorvinmon_core)
target_sources(qorvinmon_core PRIVATE
    table/programmercheck.h table/programmercheck.cpp
    table/columns.h table/columns.cpp
    table/numerictext.h table/numerictext.cpp
    table/spacetrim.h table/spacetrim.cpp
    table/crlf.h
    table/timestamp.h table/timestamp.cpp
    table/celltexts.h table/celltexts.cpp
    table/clock.h table/clock.cpp
    table/isotime.h table/isotime.cpp
    table/monitortable.h table/monitortable.cpp
    table/failedservers.h table/failedservers.cpp
    table/runresults.h table/runresults.cpp
    table/connectionslots.h
    table/monitorscreen.h)
