# Sources of monitor/service (qorvinmon_service): what serves other programs, without
# widgets, between the engine and app/.
target_sources(qorvinmon_service PRIVATE
    service/prometheustext.h service/prometheustext.cpp
    service/pinghistogram.h service/pinghistogram.cpp
    service/metricssnapshot.h service/metricssnapshot.cpp
    service/metricsstate.h service/metricsstate.cpp
    service/metricsrenderer.h service/metricsrenderer.cpp
    service/metricswebconfig.h service/metricswebconfig.cpp
    service/metricsauth.h service/metricsauth.cpp
    service/metricstlsserver.h service/metricstlsserver.cpp
    service/metricsendpoint.h service/metricsendpoint.cpp
    service/alarmevents.h service/alarmevents.cpp
    service/webhookqueue.h service/webhookqueue.cpp
    service/webhookcall.h service/webhookcall.cpp
    service/alarmwebhook.h service/alarmwebhook.cpp
    service/alertmanagerclient.h service/alertmanagerclient.cpp
    service/servicelisteners.h service/servicelisteners.cpp)
