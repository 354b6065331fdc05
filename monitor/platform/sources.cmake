# Sources of monitor/platform
list(APPEND CORE_SOURCES
    platform/tcpclient.h platform/tcpclient.cpp
    platform/icmpecho.h platform/icmpecho_linux.cpp
    platform/hostlookup.h platform/hostlookup.cpp)
