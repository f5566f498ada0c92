# Fails when an include goes up the layers.
#   cmake -DROOT=<folder> -DLAYERS=a,b,c [-DWINDOW_FILES=a/x.h,a/x.cpp] -P check_layers.cmake
# LAYERS names the product folders below ROOT, lowest first. Every source and
# header in them (.h, .hpp, .cpp) is read for its #include lines; an include
# "folder/file" (or <folder/file>) that names one of our folders must name
# the file's own folder or one listed before it. Folders of ours that are not
# layers (tests/, bench/, fuzz/, tools/) may include the product, never the
# other way. WINDOW_FILES are the files of a layer folder that only the window
# library compiles (the list model and view, the Preferences dialog): only
# the window (app/ and those files themselves) may include them, so neither
# the core nor cli/ can reach a widget through them. Includes without a
# folder (a moc file, a header beside its source) are not arrows between
# folders and pass. The front ends (app/ and cli/) reach the readers and
# writers of files/ only through conform/, the one door to them.
cmake_minimum_required(VERSION 3.21)

if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DLAYERS=a,b,... [-DWINDOW_FILES=...] -P check_layers.cmake")
endif()
string(REPLACE "," ";" layers "${LAYERS}")
string(REPLACE "," ";" window_files "${WINDOW_FILES}")
set(outside_folders tests bench fuzz tools)
set(front_ends app cli)

# The window: app/ is all window; of the other folders, the files listed.
function(_is_window path folder result)
  if(folder STREQUAL "app" OR path IN_LIST window_files)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
set(file_count 0)
set(arrow_count 0)
foreach(folder IN LISTS layers)
  list(FIND layers "${folder}" rank)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    math(EXPR file_count "${file_count} + 1")
    _is_window("${source}" "${folder}" source_is_window)
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<])(([^\"/>]+)/[^\">]*)")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      set(target_folder "${CMAKE_MATCH_3}")
      list(FIND layers "${target_folder}" target_rank)
      if(target_rank LESS 0)
        # A folder of ours outside the layers; anything else (<QtCore/...>,
        # <unicode/...>) is not ours.
        if(target_folder IN_LIST outside_folders)
          math(EXPR arrow_count "${arrow_count} + 1")
          list(APPEND violations "${source}: includes ${target}, but ${target_folder}/ is no product layer")
        endif()
        continue()
      endif()
      if(quote STREQUAL "<" AND NOT EXISTS "${ROOT}/${target}")
        continue() # a library header whose folder happens to share a name
      endif()
      math(EXPR arrow_count "${arrow_count} + 1")
      _is_window("${target}" "${target_folder}" target_is_window)
      if(target_rank GREATER rank)
        list(APPEND violations "${source}: includes ${target}, but ${target_folder}/ lies above ${folder}/")
      elseif(target_is_window AND NOT source_is_window)
        list(APPEND violations "${source}: includes ${target}, which belongs to the window")
      elseif(target_folder STREQUAL "files" AND folder IN_LIST front_ends)
        list(APPEND violations "${source}: includes ${target}, but ${folder}/ reaches files/ only through conform/")
      endif()
    endforeach()
  endforeach()
endforeach()

string(REPLACE ";" " < " order "${layers}")
message(STATUS "Layers, lowest first: ${order}")
if(window_files)
  string(REPLACE ";" ", " shown_window_files "${window_files}")
  message(STATUS "Window files outside app/ (only the window includes them): ${shown_window_files}")
endif()
message(STATUS "Read ${arrow_count} includes between our folders in ${file_count} files")
if(file_count EQUAL 0)
  message(FATAL_ERROR "No source found below ${ROOT} in the folders ${order}")
endif()
if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " shown "${violations}")
  message(FATAL_ERROR "${count} include(s) go up the layers:\n  ${shown}")
endif()
message(STATUS "Every include runs down the layers")
