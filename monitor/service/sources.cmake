# Sources of monitor/service (qorvinmon_service): what serves other programs, without
# widgets, between the engine and app/.
list(APPEND SERVICE_SOURCES
    service/prometheustext.h service/prometheustext.cpp
    service/metricsstate.h service/metricsstate.cpp
    service/metricsendpoint.h service/metricsendpoint.cpp
    service/alarmevents.h service/alarmevents.cpp)
