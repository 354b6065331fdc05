list(APPEND CORE_SOURCES
    engine/timestamp.h engine/timestamp.cpp
    engine/monitorscreen.h
    engine/colorbands.h engine/colorbands.cpp)
