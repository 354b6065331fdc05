# Copies the program folder contents next to the executables: the skins in Skin/ and the
# alert sound in Sound/. Each file is copied again when its source changes.
#
# Sound/NewMessage.wav is committed; it was made with sox (a two-tone chime, 16-bit mono
# 22050 Hz, no dither so the file is reproducible):
#   sox -D -n -r 22050 -b 16 -c 1 NewMessage.wav \
#       synth 0.32 sine 1318.5 fade q 0.005 0.32 0.28 gain -4 : \
#       synth 0.5 sine 1046.5 fade q 0.005 0.5 0.45 gain -4

set(QORVINMON_ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB QORVINMON_SKIN_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS
     ${QORVINMON_ASSETS_DIR}/Skin/*)

set(QORVINMON_ASSET_FILES ${QORVINMON_ASSETS_DIR}/Sound/NewMessage.wav ${QORVINMON_SKIN_FILES})
set(QORVINMON_ASSET_OUTPUTS)
foreach(source ${QORVINMON_ASSET_FILES})
    file(RELATIVE_PATH relative ${QORVINMON_ASSETS_DIR} ${source})
    set(target_file ${QORVINMON_PROGRAM_DIR}/${relative})
    add_custom_command(
        OUTPUT ${target_file}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target_file}
        DEPENDS ${source}
        COMMENT "Copying ${relative} into the program folder"
        VERBATIM)
    list(APPEND QORVINMON_ASSET_OUTPUTS ${target_file})
endforeach()

add_custom_target(qorvinmon_assets ALL DEPENDS ${QORVINMON_ASSET_OUTPUTS})
add_dependencies(qorvinmon qorvinmon_assets)
