# SPDX-License-Identifier: GPL-3.0-or-later
# Installed layout and the Debian package (CPack's DEB generator).
#   <prefix>/lib/kalu-tavi/Kalu TAVI.app/...   the suite tree, as in the build folder
#   <prefix>/bin/kalu-tavi, kalu-sweep-agent    launchers of the window and of the engine's command line
#   <prefix>/share/...                          desktop entry, AppStream metainfo, icons, man pages, docs
include(GNUInstallDirs)
set(TAVI_APP_ID "com.kalusoftware.KaluTAVI")
set(TAVI_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(DIRECTORY "${TAVI_SUITE_DIR}/" DESTINATION "lib/kalu-tavi" USE_SOURCE_PERMISSIONS)
# The suite tree is copied as a folder, so `--strip` (and CPack's CPACK_STRIP_FILES) has to be told
# where its programs are.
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

# Man pages and the changelog are installed compressed, without time stamps (reproducible).
set(TAVI_GZ_DIR "${CMAKE_BINARY_DIR}/packaging")
set(TAVI_GZ_FILES)
foreach(src kalu-tavi.1 kalu-sweep-agent.1 changelog)
  add_custom_command(OUTPUT "${TAVI_GZ_DIR}/${src}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${TAVI_GZ_DIR}"
    COMMAND gzip -9nc "${TAVI_PACKAGING_DIR}/${src}" > "${TAVI_GZ_DIR}/${src}.gz"
    DEPENDS "${TAVI_PACKAGING_DIR}/${src}" VERBATIM)
  list(APPEND TAVI_GZ_FILES "${TAVI_GZ_DIR}/${src}.gz")
endforeach()
add_custom_target(tavi_packaging_files ALL DEPENDS ${TAVI_GZ_FILES})
install(FILES "${TAVI_GZ_DIR}/kalu-tavi.1.gz" "${TAVI_GZ_DIR}/kalu-sweep-agent.1.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${TAVI_PACKAGING_DIR}/copyright" "${TAVI_GZ_DIR}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kalu-tavi")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalu-tavi)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Kalu Software")
set(CPACK_PACKAGE_CONTACT "Kalu Software <support@example.com>")
# GPL-3.0-or-later; the package refers to the system's copy of the text (packaging/copyright).
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/kalu-tavi/")
# Library dependencies come from dpkg-shlibdeps on the built programs; the bus is what the programs
# talk over, so a desktop without a session bus gets one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-dbus-session-bus | dbus-session-bus, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the lines and turns the empty one into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "find and clean junk files, browser traces and recent-file history
Kalu TAVI scans the home folder for clutter and shows what it found, with
counts and sizes, before anything is removed: junk files and caches,
browser caches, cookies, visited pages and download history, recently used
applications, documents, places and servers, the trash, and what
applications leave behind in their own folders. It cleans one category at a
time or every ticked category in one run, from its window, its status-bar
item or on a schedule.

The removal is done by a separate engine, also usable from the command line
as kalu-sweep-agent, that never follows a symbolic link, never enters another
file system and checks every entry again right before removing it.
")
include(CPack)
