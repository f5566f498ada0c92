# Test programs that start the built kestrin-conform in a child process, as a
# user or a script runs it. Each gets the program's path, the fixtures' folder
# and the test main with its QCoreApplication; LIBS and DEFINES add to that.
function(kestrin_add_command_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEFINES" ${ARGN})
  add_executable(${name} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp")
  target_link_libraries(${name} PRIVATE Qt6::Core GTest::gtest kestrin_test_main_core kestrin_warnings ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${KESTRIN_INCLUDE_tests}")
  target_compile_definitions(${name} PRIVATE
    KESTRIN_CONFORM_PROGRAM="$<TARGET_FILE:kestrin-conform>"
    KESTRIN_TEST_DATA_DIR="${KESTRIN_TEST_DATA_DIR}"
    ${ARG_DEFINES})
  add_dependencies(${name} kestrin-conform)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# kestrin-conform run end to end on the fixtures in data/cli.
kestrin_add_command_test(test_conform_cli
  LIBS nlohmann_json::nlohmann_json
  DEFINES KESTRIN_VERSION="${PROJECT_VERSION}")

# kestrin-conform under a file-size limit (ulimit -f).
kestrin_add_command_test(test_conform_file_limit)

# kestrin-conform on an ALE bin and an EDL with event lines it passes over.
kestrin_add_command_test(test_conform_passed_over)

# kestrin-conform --change-list: CSV and PDF (read back with pdftotext).
kestrin_add_command_test(test_conform_change_list)

# kestrin-conform reading a large bin under a sweep of address-space limits (ulimit -v).
kestrin_add_command_test(test_conform_memory_limit)
