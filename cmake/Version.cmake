# SPDX-License-Identifier: GPL-3.0-or-later
# PROJECT_VERSION is the one version. The programs, the bundles' Info.plist and the man pages are made
# from it. The three histories (the metainfo's releases, the upstream changelog, debian/changelog) are
# written by hand, so their newest entries are compared with it here: a package build
# (TAVI_VERSIONS_MUST_AGREE, set by debian/rules) stops on a difference, any other build warns.
option(TAVI_VERSIONS_MUST_AGREE "Stop when a history's newest entry is not the project version" OFF)

# The newest release of the metainfo also dates the man pages.
file(READ "${PROJECT_SOURCE_DIR}/packaging/com.kalusoftware.KaluTAVI.metainfo.xml" _metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\" date=\"([^\"]*)\"" _ "${_metainfo}")
set(_metainfo_version "${CMAKE_MATCH_1}")
set(TAVI_RELEASE_DATE "${CMAKE_MATCH_2}")

# A changelog's first line: "kalu-tavi (VERSION) distribution; urgency=...". For the Debian one the
# upstream version is VERSION without its epoch ("1:") and its revision ("-1").
function(_tavi_changelog_version file out)
  file(STRINGS "${file}" _first LIMIT_COUNT 1)
  string(REGEX MATCH "^[a-z0-9.+-]+ \\(([^)]*)\\)" _ "${_first}")
  set(_version "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[0-9]+:" "" _version "${_version}")
  string(REGEX REPLACE "-[^-]*$" "" _version "${_version}")
  set(${out} "${_version}" PARENT_SCOPE)
endfunction()
_tavi_changelog_version("${PROJECT_SOURCE_DIR}/packaging/changelog" _upstream_version)

set(_histories "the metainfo's newest release|${_metainfo_version}"
  "packaging/changelog's newest entry|${_upstream_version}")
if(EXISTS "${PROJECT_SOURCE_DIR}/debian/changelog")
  _tavi_changelog_version("${PROJECT_SOURCE_DIR}/debian/changelog" _debian_version)
  list(APPEND _histories "debian/changelog's newest entry|${_debian_version}")
endif()
foreach(_history IN LISTS _histories)
  string(REPLACE "|" ";" _history "${_history}")
  list(GET _history 0 _what)
  list(GET _history 1 _version)
  if(NOT _version STREQUAL PROJECT_VERSION)
    set(_message "${_what} is \"${_version}\", the project version is ${PROJECT_VERSION}: add an entry for it")
    if(TAVI_VERSIONS_MUST_AGREE)
      message(FATAL_ERROR "${_message}")
    endif()
    message(WARNING "${_message}")
  endif()
endforeach()
