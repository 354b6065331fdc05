# Sources of monitor/engine (qorvinmon_core)
target_sources(qorvinmon_core PRIVATE
    engine/colorbands.h engine/colorbands.cpp
    engine/requestencoding.h engine/requestencoding.cpp
    engine/requestsend.h engine/requestsend.cpp
    engine/wskstate.h engine/wskstate.cpp
    engine/pingstats.h engine/pingstats.cpp
    engine/moduleping.h engine/moduleping.cpp
    engine/icmphint.h engine/icmphint.cpp
    engine/echoesahead.h engine/echoesahead.cpp
    engine/echoesaheadpacer.h engine/echoesaheadpacer.cpp
    engine/runreport.h engine/runreport.cpp
    engine/alarmevent.h
    engine/alarmmutes.h engine/alarmmutes.cpp
    engine/alarmpolicy.h engine/alarmpolicy.cpp
    engine/whenrunidle.h engine/whenrunidle.cpp
    engine/monitorengine.h engine/monitorengine.cpp
    engine/historyrecording.h engine/historyrecording.cpp
    engine/socketprobe.cpp engine/taskcycle.cpp engine/pingseries.cpp engine/alarms.cpp)
