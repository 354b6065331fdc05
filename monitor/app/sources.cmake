list(APPEND CORE_SOURCES app/apppath.h app/apppath.cpp)
list(APPEND UI_SOURCES app/placeholder.cpp)
