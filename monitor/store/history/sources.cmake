# Sources of monitor/store/history (qorvinmon_core): the history file and its writer thread.
target_sources(qorvinmon_core PRIVATE
    store/history/historysql.h store/history/historysql.cpp
    store/history/historyschema.h store/history/historyschema.cpp
    store/history/historyfile.h store/history/historyfile.cpp
    store/history/historyretention.h store/history/historyretention.cpp
    store/history/echospread.h store/history/echospread.cpp
    store/history/historyrecord.h store/history/historyrecord.cpp
    store/history/historybucket.h store/history/historybucket.cpp
    store/history/historyrows.h store/history/historyrows.cpp
    store/history/historywriter.h store/history/historywriter.cpp
    store/history/historystore.h store/history/historystore.cpp
    store/history/historyreader.h store/history/historyreader.cpp
    store/history/historycsv.h store/history/historycsv.cpp)
