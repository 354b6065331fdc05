list(APPEND CORE_SOURCES
    table/numerictext.h table/numerictext.cpp
    table/monitortable.h table/monitortable.cpp)
