# Sources of monitor/ui/notice (qorvinmon_ui): the notice window, shown by the notice
# program (notice/) in a process of its own.
target_sources(qorvinmon_ui PRIVATE
    ui/notice/noticeprogram.h ui/notice/noticeprogram.cpp)
