# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the house, held by the build: a library may not reach, through anything it links, a
# library of a layer it must stay below. Checked when the project is configured.

# Every target that target links, directly or through the targets it links, imported ones included.
function(tavi_linked_targets target result)
  set(pending ${target})
  set(found)
  while(pending)
    list(POP_FRONT pending current)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        # A static library's private links reach its users as $<LINK_ONLY:...>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<" OR NOT TARGET "${link}")
          continue()
        endif()
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        if(NOT link IN_LIST found)
          list(APPEND found ${link})
          list(APPEND pending ${link})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# tavi_forbid_links(<target> <library>...): the configuration fails when target links one of them.
function(tavi_forbid_links target)
  tavi_linked_targets(${target} linked)
  foreach(forbidden IN LISTS ARGN)
    if(forbidden IN_LIST linked)
      message(FATAL_ERROR "${target} links ${forbidden}, a layer it must stay below (cmake/Layers.cmake)")
    endif()
  endforeach()
endfunction()
