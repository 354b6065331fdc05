list(APPEND CORE_SOURCES
    engine/timestamp.h engine/timestamp.cpp
    engine/monitorscreen.h
    engine/colorbands.h engine/colorbands.cpp
    engine/requestencoding.h engine/requestencoding.cpp
    engine/wskstate.h engine/wskstate.cpp
    engine/pingstats.h engine/pingstats.cpp
    engine/monitorengine.h engine/monitorengine.cpp
    engine/socketprobe.cpp engine/taskcycle.cpp engine/alarms.cpp)
list(APPEND CORE_SOURCES
    engine/moduleping.h engine/moduleping.cpp)
