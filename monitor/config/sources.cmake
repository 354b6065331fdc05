# Sources of monitor/config
list(APPEND CORE_SOURCES
    config/profilefile.h config/profilefile.cpp
    config/moduleini.h config/moduleini.cpp)
list(APPEND UI_SOURCES
    config/formsetup.h config/formsetup.cpp)
