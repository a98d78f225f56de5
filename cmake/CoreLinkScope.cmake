# Which libraries a target may reach, directly or through other libraries:
# - the core libraries (everything in src/ and app/ that is not a window library) and the command-line
#   program link no widget toolkit: their operations must run without windows (nivaro-cli starts only a
#   QGuiApplication);
# - of these, only the report surface (nivaro_pdf), the report libraries (nivaro_<subsystem>_reports) and
#   the command-line program link Qt Gui: a core that writes a file uses nivaro_files (Qt Core only) and
#   stays usable where no display exists.
# Window libraries are those in a ui/ folder, nivaro_controls and the desktop program. A target breaking
# the rule stops the configuration and names the libraries through which it reaches the forbidden one.

# Every library reached from `target`; `<out_var>_CHAIN_<lib as C identifier>` names the libraries on the way to it
# ("nivaro_records_reports -> nivaro_pdf -> Qt6::Gui").
function(_nivaro_collect_links target out_var)
  set(seen "")
  set(queue ${target})
  string(MAKE_C_IDENTIFIER "${target}" key)
  set(chain_${key} "")
  while(queue)
    list(POP_FRONT queue current)
    string(MAKE_C_IDENTIFIER "${current}" current_key)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${current} ${property})
      if(NOT libs)
        continue()
      endif()
      foreach(lib IN LISTS libs)
        # $<LINK_ONLY:X> and similar wrappers name X.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" lib "${lib}")
        if(lib IN_LIST seen OR lib STREQUAL target OR NOT TARGET ${lib})
          continue()
        endif()
        list(APPEND seen ${lib})
        list(APPEND queue ${lib})
        string(MAKE_C_IDENTIFIER "${lib}" key)
        if("${chain_${current_key}}" STREQUAL "")
          set(chain_${key} "${lib}")
        else()
          set(chain_${key} "${chain_${current_key}} -> ${lib}")
        endif()
        set(${out_var}_CHAIN_${key} "${chain_${key}}" PARENT_SCOPE)
      endforeach()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# The library and program targets defined in `dir` and below.
function(_nivaro_targets_below dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _nivaro_targets_below(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# nivaro_check_link_scope(DIRECTORIES dir... WINDOWS target... GUI target...)
# Checks every target below the directories: targets in a ui/ folder and the WINDOWS targets are window
# libraries and unchecked; the GUI targets may link Qt Gui; all others are core targets.
function(nivaro_check_link_scope)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "DIRECTORIES;WINDOWS;GUI")
  set(targets "")
  foreach(dir IN LISTS arg_DIRECTORIES)
    _nivaro_targets_below(${dir} below)
    list(APPEND targets ${below})
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(target IN_LIST arg_WINDOWS OR source_dir MATCHES "/ui$")
      continue()
    endif()
    set(forbidden Qt6::Widgets Qt6::PrintSupport nivaro_controls)
    if(NOT target IN_LIST arg_GUI)
      list(APPEND forbidden Qt6::Gui)
    endif()
    _nivaro_collect_links(${target} links)
    foreach(lib IN LISTS forbidden)
      if(NOT lib IN_LIST links)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${lib}" key)
      set(how "${links_CHAIN_${key}}")
      if(lib MATCHES "Widgets|PrintSupport|controls")
        message(FATAL_ERROR "${target} is a core target but links ${lib} (${target} -> ${how}); "
                            "windows and widgets belong in a ui/ library.")
      else()
        message(FATAL_ERROR "${target} is a core target but links ${lib} (${target} -> ${how}); only nivaro_pdf, "
                            "the report libraries and nivaro-cli may link Qt Gui: files are written with "
                            "nivaro_files, printed pages belong in a <subsystem>_reports library.")
      endif()
    endforeach()
  endforeach()
endfunction()
