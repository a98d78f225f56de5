# The core libraries and the command-line program link no widget toolkit: their operations must run
# without windows (nivaro-cli starts only a QGuiApplication). A widget library reaching one of them,
# directly or through another library, stops the configuration.

function(_nivaro_collect_links target out_var)
  set(seen ${${out_var}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${property})
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      # $<LINK_ONLY:X> and similar wrappers name X.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
      if(lib IN_LIST seen OR NOT TARGET ${lib})
        continue()
      endif()
      list(APPEND seen ${lib})
      set(${out_var} ${seen})
      _nivaro_collect_links(${lib} ${out_var})
      set(seen ${${out_var}})
    endforeach()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(nivaro_require_no_widgets)
  foreach(target IN LISTS ARGN)
    set(links "")
    _nivaro_collect_links(${target} links)
    foreach(forbidden Qt6::Widgets Qt6::PrintSupport nivaro_controls)
      if(forbidden IN_LIST links)
        message(FATAL_ERROR "${target} is a core target but links ${forbidden}; "
                            "windows and widgets belong in a ui/ library.")
      endif()
    endforeach()
  endforeach()
endfunction()
