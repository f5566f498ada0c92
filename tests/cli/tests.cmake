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
    KESTRIN_PROJECT_VERSION="${PROJECT_VERSION}"
    ${ARG_DEFINES})
  add_dependencies(${name} kestrin-conform)
  # Labelled "permissions" as the other test programs are (tests/CMakeLists.txt).
  set(properties "")
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp" root_checks REGEX "geteuid\\(\\)")
  if(root_checks)
    list(APPEND properties LABELS permissions)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# kestrin-conform run end to end on the fixtures in data/cli.
kestrin_add_command_test(test_conform_cli
  LIBS nlohmann_json::nlohmann_json)

# kestrin-conform under a file-size limit (ulimit -f).
kestrin_add_command_test(test_conform_file_limit)

# kestrin-conform on an ALE bin and an EDL with event lines it passes over.
kestrin_add_command_test(test_conform_passed_over)

# kestrin-conform --change-list: CSV and PDF (read back with pdftotext),
# also from a folder holding a library that gives itself away when loaded.
add_library(kestrin_test_hostile_module MODULE "${CMAKE_CURRENT_LIST_DIR}/hostile_module.cpp")
kestrin_add_command_test(test_conform_change_list
  DEFINES KESTRIN_TEST_HOSTILE_MODULE="$<TARGET_FILE:kestrin_test_hostile_module>")
add_dependencies(test_conform_change_list kestrin_test_hostile_module)

# kestrin-conform run in this process, writing the EDL and its change list,
# with steps of the writes made to fail.
kestrin_add_command_test(test_conform_two_outputs LIBS kestrin_conform_command)

# kestrin-conform on a delivery folder that cannot be read whole, and run
# in-process in a child whose memory runs out while it reads one.
kestrin_add_command_test(test_conform_delivery LIBS kestrin_conform_command)

# kestrin-conform reading a large bin under a sweep of address-space limits (ulimit -v).
kestrin_add_command_test(test_conform_memory_limit)
