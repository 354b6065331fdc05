# The release archive: `cmake --build build --target package` makes
# qorvinmon-<version>-linux-<arch>.tar.gz, one program folder with the install script.
# The install rules below say what goes into it; they are meant for the archive, the
# install script then puts the folder where the user wants it.

set(QORVINMON_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package-stage)

# The program's icon as the PNGs of a hicolor icon theme, drawn by the program's own
# icon code so the menus show the same picture as the window and the tray.
add_executable(qorvinmon_exporticons ${CMAKE_CURRENT_LIST_DIR}/exporticons.cpp)
target_link_libraries(qorvinmon_exporticons PRIVATE qorvinmon_ui qorvinmon_warnings)
set_target_properties(qorvinmon_exporticons PROPERTIES
    AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(QORVINMON_ICON_SIZES 16 32 48 64 128 256)
set(QORVINMON_ICON_OUTPUTS)
foreach(size ${QORVINMON_ICON_SIZES})
    list(APPEND QORVINMON_ICON_OUTPUTS
         ${QORVINMON_PACKAGE_STAGE}/icons/hicolor/${size}x${size}/apps/qorvinmon.png)
endforeach()
add_custom_command(
    OUTPUT ${QORVINMON_ICON_OUTPUTS}
    COMMAND qorvinmon_exporticons ${QORVINMON_PACKAGE_STAGE}/icons qorvinmon
    DEPENDS qorvinmon_exporticons
    COMMENT "Exporting the program's icon"
    VERBATIM)

# A fresh database for the archive, made apart from the build's program folder, whose
# ServerList.mdb may hold the developer's own servers by now.
set(QORVINMON_FRESH_DB ${QORVINMON_PACKAGE_STAGE}/ServerList.mdb)
set(QORVINMON_SCHEMA ${CMAKE_SOURCE_DIR}/monitor/store/serverlist.sql)
add_custom_command(
    OUTPUT ${QORVINMON_FRESH_DB}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QORVINMON_FRESH_DB}
    COMMAND qorvinmon_makedb ${QORVINMON_SCHEMA} ${QORVINMON_FRESH_DB}
    DEPENDS qorvinmon_makedb ${QORVINMON_SCHEMA}
    COMMENT "Fresh server database for the release archive"
    VERBATIM)

add_custom_target(qorvinmon_package_files ALL
    DEPENDS ${QORVINMON_ICON_OUTPUTS} ${QORVINMON_FRESH_DB})

# The program folder as the archive holds it; the monitor starts the notice program
# from beside itself.
install(TARGETS qorvinmon qorvinmon_notice RUNTIME DESTINATION .)
# The companion tool goes beside it when the build has one; decided once every folder of
# the project has been read, whatever the order they are added in.
function(qorvinmon_install_companion_tool)
    if(TARGET ctlregfix)
        install(TARGETS ctlregfix RUNTIME DESTINATION .)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qorvinmon_install_companion_tool)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/monitor/assets/Skin ${CMAKE_SOURCE_DIR}/monitor/assets/Sound
        DESTINATION .)
# The database tool brings the request templates of an installed database up to date.
install(TARGETS qorvinmon_makedb RUNTIME DESTINATION .)
install(FILES ${QORVINMON_FRESH_DB} ${QORVINMON_SCHEMA}
              ${CMAKE_SOURCE_DIR}/monitor/store/earliertemplates.sql ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION .)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/install.sh DESTINATION .)
# The systemd user unit of the monitor without a window; install.sh --service puts it in place.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qorvinmon.service DESTINATION .)
install(DIRECTORY ${QORVINMON_PACKAGE_STAGE}/icons DESTINATION .)
# What to draw and alert on: the Grafana dashboard and the Prometheus rules (with their
# unit tests, so a user who edits the rules can test them again with promtool).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/monitoring/qorvinmon-dashboard.json
              ${CMAKE_CURRENT_LIST_DIR}/monitoring/qorvinmon-rules.yml
              ${CMAKE_CURRENT_LIST_DIR}/monitoring/qorvinmon-rules.test.yml
        DESTINATION monitoring)

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME qorvinmon)
set(CPACK_PACKAGE_VENDOR "Yelmar工作室")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Server monitor in the notification area")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
string(TOLOWER ${CMAKE_SYSTEM_NAME} QORVINMON_SYSTEM)
set(CPACK_PACKAGE_FILE_NAME
    qorvinmon-${PROJECT_VERSION}-${QORVINMON_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
