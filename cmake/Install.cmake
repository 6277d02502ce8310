# `cmake --install build [--prefix P]` (DESTDIR honoured; --strip strips the binaries): the plug-in
# bundles into the folders every host searches, the Standalone app and auralith-render on PATH, the
# app's menu entry and icon, manual pages, the licence and README. The Debian package is made from
# the same install (cmake/Packaging.cmake).
include(GNUInstallDirs)

# The package's name, also the name of the app's command, menu entry, icon and documentation folder.
set(AURALITH_PACKAGE_NAME "auralith-reverb")

# Hosts search P/lib/lv2 and P/lib/vst3, never the multiarch library folder.
set(AURALITH_INSTALL_LV2_DIR "lib/lv2")
set(AURALITH_INSTALL_VST3_DIR "lib/vst3")
set(AURALITH_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${AURALITH_PACKAGE_NAME}")
set(AURALITH_INSTALL_MAN1_DIR "${CMAKE_INSTALL_MANDIR}/man1")

get_target_property(auralith_product_name AuralithReverb JUCE_PRODUCT_NAME)
set(lv2_bundle "${AURALITH_INSTALL_LV2_DIR}/${auralith_product_name}.lv2")
set(vst3_bundle "${AURALITH_INSTALL_VST3_DIR}/${auralith_product_name}.vst3")

# The plug-in binaries go in through install(TARGETS) so that --strip and the package strip them;
# the LV2 bundle's descriptions are written next to its binary after each build.
install(TARGETS AuralithReverb_LV2 LIBRARY DESTINATION "${lv2_bundle}")
install(DIRECTORY "$<TARGET_FILE_DIR:AuralithReverb_LV2>/" DESTINATION "${lv2_bundle}"
    FILES_MATCHING PATTERN "*.ttl")
install(TARGETS AuralithReverb_VST3
    LIBRARY DESTINATION "${vst3_bundle}/Contents/${JUCE_TARGET_ARCHITECTURE}-linux")

install(TARGETS auralith-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The Standalone app is built under the product's name; on PATH it is the package's name.
set(app_binary "${CMAKE_INSTALL_BINDIR}/${AURALITH_PACKAGE_NAME}")
install(PROGRAMS "$<TARGET_FILE:AuralithReverb_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
    RENAME "${AURALITH_PACKAGE_NAME}")
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${app_binary}\")
    endif()")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/${AURALITH_PACKAGE_NAME}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# One icon per size drawn by tools/artwork (resources/images/AppIcon-<size>.png).
file(GLOB app_icons "${PROJECT_SOURCE_DIR}/resources/images/AppIcon-*.png")
foreach(icon IN LISTS app_icons)
    string(REGEX REPLACE ".*AppIcon-([0-9]+)\\.png$" "\\1" size "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
        RENAME "${AURALITH_PACKAGE_NAME}.png")
endforeach()

# Manual pages, compressed as Debian wants them: auralith-render's comes from its --help and
# --version through help2man, the app's (which has no options) from packaging/.
set(man_dir "${CMAKE_CURRENT_BINARY_DIR}/man")
configure_file("${PROJECT_SOURCE_DIR}/packaging/${AURALITH_PACKAGE_NAME}.1.in" "${man_dir}/${AURALITH_PACKAGE_NAME}.1" @ONLY)
set(man_pages "${man_dir}/${AURALITH_PACKAGE_NAME}.1.gz")
add_custom_command(OUTPUT "${man_dir}/${AURALITH_PACKAGE_NAME}.1.gz"
    COMMAND gzip -9nfk "${AURALITH_PACKAGE_NAME}.1"
    WORKING_DIRECTORY "${man_dir}"
    DEPENDS "${man_dir}/${AURALITH_PACKAGE_NAME}.1"
    VERBATIM)

find_program(AURALITH_HELP2MAN help2man)
if(AURALITH_HELP2MAN)
    set(render_h2m "${PROJECT_SOURCE_DIR}/packaging/auralith-render.h2m")
    list(APPEND man_pages "${man_dir}/auralith-render.1.gz")
    add_custom_command(OUTPUT "${man_dir}/auralith-render.1.gz"
        COMMAND "${AURALITH_HELP2MAN}" --no-info
                --name "render audio through Auralith Reverb and measure its rooms"
                --include "${render_h2m}" --output auralith-render.1 "$<TARGET_FILE:auralith-render>"
        COMMAND gzip -9nf auralith-render.1
        WORKING_DIRECTORY "${man_dir}"
        DEPENDS auralith-render "${render_h2m}"
        COMMENT "Writing the manual page of auralith-render"
        VERBATIM)
else()
    message(WARNING "help2man not found (Debian package help2man): auralith-render's manual page is not built "
                    "or installed")
endif()
add_custom_target(auralith_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION "${AURALITH_INSTALL_MAN1_DIR}")

# The label font's licence goes with every build that embeds the font; `copyright` lists the
# licences of everything in the binaries, in the form Debian wants.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
              "${PROJECT_SOURCE_DIR}/resources/LICENSE-Manrope.txt" "${PROJECT_SOURCE_DIR}/packaging/copyright"
    DESTINATION "${AURALITH_INSTALL_DOC_DIR}")
