# Sources of monitor/ui/notice: the notice window and its web pane. They make a library
# of their own, qorvinmon_notice, so that only it links Qt WebEngine.
target_sources(qorvinmon_notice PRIVATE
    ui/notice/webpane.h ui/notice/webpane.cpp
    ui/notice/formad.h ui/notice/formad.cpp)

