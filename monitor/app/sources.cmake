# Sources of monitor/app (qorvinmon_ui); main.cpp alone makes the executable.
target_sources(qorvinmon_ui PRIVATE
    app/formmain.h app/formmain.cpp
    app/formloading.h app/formloading.cpp
    app/qttranslations.h app/qttranslations.cpp
    app/repaintpacer.h app/repaintpacer.cpp)
