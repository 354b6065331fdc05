# Sources of monitor/ui/skin (qorvinmon_ui). The built-in default look is the shipped
# skinh.she, compiled in as a string; the build configures again when that file changes.
set(QORVINMON_DEFAULT_SKIN_FILE ${CMAKE_CURRENT_LIST_DIR}/../../assets/Skin/skinh.she)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QORVINMON_DEFAULT_SKIN_FILE})
file(READ ${QORVINMON_DEFAULT_SKIN_FILE} QORVINMON_DEFAULT_SKIN_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/defaultskin.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/defaultskin.cpp @ONLY)

target_sources(qorvinmon_ui PRIVATE
    ui/skin/skinfolder.h ui/skin/skinfolder.cpp
    ui/skin/skinformat.h ui/skin/skinformat.cpp
    ui/skin/moduleskin.h ui/skin/moduleskin.cpp
    ui/skin/defaultskin.h ${CMAKE_CURRENT_BINARY_DIR}/generated/defaultskin.cpp)
