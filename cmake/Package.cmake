# SPDX-License-Identifier: GPL-3.0-or-later
# The installed layout, the one description of it: `cmake --install` and the Debian package (debian/rules
# installs through these rules) both use it.
#   <prefix>/lib/kalu-tavi/Kalu TAVI.app/...   the suite tree, as in the build folder
#   <prefix>/bin/kalu-tavi, kalu-sweep-agent    launchers of the window and of the engine's command line
#   <prefix>/share/...                          desktop entry, AppStream metainfo, icons, man pages, changelog
include(GNUInstallDirs)
set(TAVI_APP_ID "com.kalusoftware.KaluTAVI")
set(TAVI_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(DIRECTORY "${TAVI_SUITE_DIR}/" DESTINATION "lib/kalu-tavi" USE_SOURCE_PERMISSIONS)
# The suite tree is copied as a folder, so `cmake --install --strip` has to be told where its programs
# are. The package leaves them to dh_strip, which keeps their symbols in the -dbgsym package.
set(TAVI_INSTALLED_PROGRAMS
  "Kalu TAVI.app/Contents/MacOS/Kalu TAVI"
  "Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"
  "Kalu TAVI.app/Contents/MacOS/Kalu TAVI Schedule Helper.app/Contents/MacOS/Kalu TAVI Schedule Helper"
  "Kalu TAVI.app/Contents/MacOS/OnlineCommunication.app/Contents/MacOS/OnlineCommunication")
foreach(program IN LISTS TAVI_INSTALLED_PROGRAMS)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
        --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/kalu-tavi/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
install(PROGRAMS "${TAVI_PACKAGING_DIR}/kalu-tavi" "${TAVI_PACKAGING_DIR}/kalu-sweep-agent"
  DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TAVI_PACKAGING_DIR}/${TAVI_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TAVI_PACKAGING_DIR}/${TAVI_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PROJECT_SOURCE_DIR}/app/resources/images/StatusItem.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${TAVI_APP_ID}.svg")
# Rendered from the same SVG by packaging/render-icons.sh.
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES "${TAVI_PACKAGING_DIR}/icons/${size}x${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME "${TAVI_APP_ID}.png")
endforeach()

# Man pages (their headers made from the project version) and the upstream changelog are installed
# compressed, without time stamps (reproducible). The copyright and debian/changelog come with the package.
set(TAVI_GZ_DIR "${CMAKE_BINARY_DIR}/packaging")
set(TAVI_GZ_FILES)
foreach(page kalu-tavi.1 kalu-sweep-agent.1)
  configure_file("${TAVI_PACKAGING_DIR}/${page}.in" "${TAVI_GZ_DIR}/${page}" @ONLY)
endforeach()
foreach(src "${TAVI_GZ_DIR}/kalu-tavi.1" "${TAVI_GZ_DIR}/kalu-sweep-agent.1" "${TAVI_PACKAGING_DIR}/changelog")
  get_filename_component(name "${src}" NAME)
  add_custom_command(OUTPUT "${TAVI_GZ_DIR}/${name}.gz"
    COMMAND gzip -9nc "${src}" > "${TAVI_GZ_DIR}/${name}.gz"
    DEPENDS "${src}" VERBATIM)
  list(APPEND TAVI_GZ_FILES "${TAVI_GZ_DIR}/${name}.gz")
endforeach()
add_custom_target(tavi_packaging_files ALL DEPENDS ${TAVI_GZ_FILES})
install(FILES "${TAVI_GZ_DIR}/kalu-tavi.1.gz" "${TAVI_GZ_DIR}/kalu-sweep-agent.1.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${TAVI_GZ_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kalu-tavi")
