list(APPEND CORE_SOURCES app/apppath.h app/apppath.cpp)
list(APPEND UI_SOURCES
    app/twips.h app/twips.cpp
    app/formmain.h app/formmain.cpp
    app/formloading.h app/formloading.cpp)
