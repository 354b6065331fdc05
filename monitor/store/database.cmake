# The server database of the program folder. A small tool makes ServerList.mdb from the
# committed script when the file does not exist; an existing database (with the user's
# servers in it) is never replaced, only its request templates that an earlier version
# shipped are brought up to date.
add_executable(qorvinmon_makedb ${CMAKE_CURRENT_LIST_DIR}/makedb/makeserverlistdb.cpp)
target_link_libraries(qorvinmon_makedb PRIVATE SQLite::SQLite3 qorvinmon_warnings)
set_target_properties(qorvinmon_makedb PROPERTIES
    AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(QORVINMON_SERVERLIST_SQL ${CMAKE_CURRENT_LIST_DIR}/serverlist.sql)
set(QORVINMON_EARLIER_TEMPLATES_SQL ${CMAKE_CURRENT_LIST_DIR}/earliertemplates.sql)

# Runs at every build: the tool itself leaves an existing file alone apart from stale
# templates, and a database the user deleted is made again.
add_custom_target(qorvinmon_serverlist_db ALL
    COMMAND qorvinmon_makedb ${QORVINMON_SERVERLIST_SQL} ${QORVINMON_PROGRAM_DIR}/ServerList.mdb
            ${QORVINMON_EARLIER_TEMPLATES_SQL}
    DEPENDS ${QORVINMON_SERVERLIST_SQL} ${QORVINMON_EARLIER_TEMPLATES_SQL}
    COMMENT "Server database ${QORVINMON_PROGRAM_DIR}/ServerList.mdb"
    VERBATIM)
