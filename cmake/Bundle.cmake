# SPDX-License-Identifier: GPL-3.0-or-later
# tavi_bundle(TARGET <exe> BUNDLE_DIR <dir of X.app> IDENTIFIER <bus name> NAME <bundle name>)
# Places the executable at <X.app>/Contents/MacOS/<name> and writes Contents/Info.plist.
function(tavi_bundle)
  cmake_parse_arguments(B "" "TARGET;BUNDLE_DIR;IDENTIFIER;NAME" "" ${ARGN})
  set_target_properties(${B_TARGET} PROPERTIES
    OUTPUT_NAME "${B_NAME}"
    RUNTIME_OUTPUT_DIRECTORY "${B_BUNDLE_DIR}/Contents/MacOS")
  set(BUNDLE_IDENTIFIER "${B_IDENTIFIER}")
  set(BUNDLE_EXECUTABLE "${B_NAME}")
  set(BUNDLE_NAME "${B_NAME}")
  set(BUNDLE_VERSION "${PROJECT_VERSION}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.plist.in" "${B_BUNDLE_DIR}/Contents/Info.plist" @ONLY)
endfunction()
