# Sources of monitor/store (qorvinmon_core)
target_sources(qorvinmon_core PRIVATE
    store/sqlcommand.h
    store/dbstate.h
    store/integertext.h store/integertext.cpp
    store/storefunctions.h store/storefunctions.cpp
    store/dbconnection.h store/dbconnection.cpp
    store/recordset.h store/recordset.cpp
    store/moduledb.h store/moduledb.cpp
    store/statements.h store/statements.cpp
    store/modulegetpostdata.h store/modulegetpostdata.cpp
    store/loadserverlist.h store/loadserverlist.cpp
    store/servershard.h store/servershard.cpp
    store/csvrecords.h store/csvrecords.cpp
    store/serverlistcsv.h store/serverlistcsv.cpp)
