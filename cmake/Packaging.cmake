# The Debian package, auralith-reverb_<version>_<arch>.deb, made by CPack from the install of
# cmake/Install.cmake under /usr:  cpack --config build/CPackConfig.cmake -B <folder>
# Depends is computed by dpkg-shlibdeps from the installed binaries' shared libraries, plus the X11
# libraries that JUCE's windowing code opens at run time (the Standalone app's window and the
# plug-ins' editors need them, but no binary links them).
set(AURALITH_PACKAGE_MAINTAINER "Orvane <packages@orvane.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${AURALITH_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "${AURALITH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${AURALITH_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvane.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
# Files 0644 and folders 0755 in the control archive, as Debian's tools make them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis, then the long description; CPack indents its lines and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stereo room reverb plug-in (LV2, VST3) and application
Auralith Reverb is a stereo room reverb: an early-reflection engine and a
modulated late-reverb tank, with input and wet cut filters, damping, a focus
ducker, an air shelf and an oversampled warmth stage, 21 room presets and a
two-page editor.

This package installs the LV2 and VST3 plug-ins for audio workstations, the
standalone application auralith-reverb and the command-line tool
auralith-render, which renders audio files through the reverb offline and
draws room reports.")

# A package whose version has no Debian revision is a native one, whose changelog.gz Debian
# requires; it names the version being packaged (the date honours SOURCE_DATE_EPOCH).
string(TIMESTAMP AURALITH_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog")
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${changelog}" @ONLY)
add_custom_command(OUTPUT "${changelog}.gz"
    COMMAND gzip -9nfk changelog
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/packaging"
    DEPENDS "${changelog}"
    VERBATIM)
add_custom_target(auralith_changelog ALL DEPENDS "${changelog}.gz")
install(FILES "${changelog}.gz" DESTINATION "${AURALITH_INSTALL_DOC_DIR}")

include(CPack)
