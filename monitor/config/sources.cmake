# Sources of monitor/config (qorvinmon_core)
target_sources(qorvinmon_core PRIVATE
    config/profilefile.h config/profilefile.cpp
    config/moduleini.h config/moduleini.cpp
    config/twips.h config/twips.cpp
    config/settings.h config/settings.cpp
    config/setupsave.h config/setupsave.cpp
    config/servicesettings.h config/servicesettings.cpp
    config/alarmsettings.h config/alarmsettings.cpp
    config/pingsettings.h config/pingsettings.cpp
    config/privatesettingsfile.h config/privatesettingsfile.cpp
    config/languagesetting.h config/languagesetting.cpp
    config/programtranslation.h config/programtranslation.cpp)
