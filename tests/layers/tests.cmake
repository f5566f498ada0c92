# The folder arrows: every include of the product folders runs down the
# layers (KESTRIN_LAYERS), and only the window includes the window's files.
# The window's files outside app/ are the ones kestrin_gui compiles.
set(kestrin_window_files "")
if(TARGET kestrin_gui)
  get_target_property(gui_sources kestrin_gui SOURCES)
  foreach(source IN LISTS gui_sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${PROJECT_SOURCE_DIR}/${source}")
    endif()
    file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${source}")
    if(source MATCHES "^([a-z]+)/" AND CMAKE_MATCH_1 IN_LIST KESTRIN_LAYERS AND NOT CMAKE_MATCH_1 STREQUAL "app")
      list(APPEND kestrin_window_files "${source}")
    endif()
  endforeach()
endif()
string(REPLACE ";" "," kestrin_layer_list "${KESTRIN_LAYERS}")
string(REPLACE ";" "," kestrin_window_file_list "${kestrin_window_files}")
add_test(NAME layers
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${PROJECT_SOURCE_DIR}" "-DLAYERS=${kestrin_layer_list}"
          "-DWINDOW_FILES=${kestrin_window_file_list}" -P "${PROJECT_SOURCE_DIR}/tools/check_layers.cmake")

# The check itself, on a small tree with one include of each wrong kind.
add_test(NAME layers.finds_includes_that_go_up
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${KESTRIN_TEST_DATA_DIR}/layers" "-DLAYERS=${kestrin_layer_list}"
          "-DWINDOW_FILES=analysis/view.h" -P "${PROJECT_SOURCE_DIR}/tools/check_layers.cmake")
set_tests_properties(layers.finds_includes_that_go_up PROPERTIES
  PASS_REGULAR_EXPRESSION
  "5 include\\(s\\) go up the layers:.*versioning/names.h: includes files/reader.h, but files/ lies above versioning/.*analysis/rows.h: includes analysis/view.h, which belongs to the window.*prefs/store.cpp: includes tests/support/helpers.h, but tests/ is no product layer.*app/window.cpp: includes files/reader.h, but app/ reaches files/ only through conform/.*cli/command.cpp: includes app/window.h, which belongs to the window")
