# The installed tree: `cmake --install` into a temporary prefix, then check
# that the program finds its resources from there and starts, and that the
# installed kestrin-conform prints a change list.
if(TARGET kestrin AND NOT APPLE)
  add_executable(resource_probe "${CMAKE_CURRENT_LIST_DIR}/resource_probe.cpp")
  target_link_libraries(resource_probe PRIVATE kestrin_gui kestrin_warnings)
  add_test(NAME packaging.installed_tree
    COMMAND "${CMAKE_COMMAND}"
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installed-tree
            -DPROBE=$<TARGET_FILE:resource_probe>
            -DVERSION=${PROJECT_VERSION}
            -DCUT=${KESTRIN_TEST_DATA_DIR}/cli
            -P "${CMAKE_CURRENT_LIST_DIR}/install_check.cmake")
  set_tests_properties(packaging.installed_tree PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)
endif()

# The desktop entry and its file types, as a Linux desktop reads them.
if(NOT APPLE)
  add_test(NAME packaging.desktop_entry
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/mime-check/share/mime
            -P "${CMAKE_CURRENT_LIST_DIR}/desktop_check.cmake")
  set_tests_properties(packaging.desktop_entry PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
endif()
