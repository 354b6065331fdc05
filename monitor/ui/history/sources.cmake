# Sources of monitor/ui/history (qorvinmon_ui): the history window and the availability report.
target_sources(qorvinmon_ui PRIVATE
    ui/history/historyranges.h ui/history/historyranges.cpp
    ui/history/csvsave.h ui/history/csvsave.cpp
    ui/history/historychart.h ui/history/historychart.cpp
    ui/history/formhistory.h ui/history/formhistory.cpp
    ui/history/availabilityreport.h ui/history/availabilityreport.cpp
    ui/history/formavailability.h ui/history/formavailability.cpp)
