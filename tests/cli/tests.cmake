# kestrin-conform run end to end: the test program starts the built
# kestrin-conform in a child process on the fixtures in data/cli.
add_executable(test_conform_cli "${CMAKE_CURRENT_LIST_DIR}/test_conform_cli.cpp")
target_link_libraries(test_conform_cli PRIVATE
  Qt6::Core nlohmann_json::nlohmann_json GTest::gtest kestrin_test_main_core kestrin_warnings)
target_include_directories(test_conform_cli PRIVATE "${KESTRIN_INCLUDE_tests}")
target_compile_definitions(test_conform_cli PRIVATE
  KESTRIN_CONFORM_PROGRAM="$<TARGET_FILE:kestrin-conform>"
  KESTRIN_TEST_DATA_DIR="${KESTRIN_TEST_DATA_DIR}"
  KESTRIN_VERSION="${PROJECT_VERSION}")
add_dependencies(test_conform_cli kestrin-conform)
gtest_discover_tests(test_conform_cli DISCOVERY_TIMEOUT 60)

# kestrin-conform under a file-size limit (ulimit -f), in a child process.
add_executable(test_conform_file_limit "${CMAKE_CURRENT_LIST_DIR}/test_conform_file_limit.cpp")
target_link_libraries(test_conform_file_limit PRIVATE Qt6::Core GTest::gtest kestrin_test_main_core kestrin_warnings)
target_include_directories(test_conform_file_limit PRIVATE "${KESTRIN_INCLUDE_tests}")
target_compile_definitions(test_conform_file_limit PRIVATE
  KESTRIN_CONFORM_PROGRAM="$<TARGET_FILE:kestrin-conform>"
  KESTRIN_TEST_DATA_DIR="${KESTRIN_TEST_DATA_DIR}")
add_dependencies(test_conform_file_limit kestrin-conform)
gtest_discover_tests(test_conform_file_limit DISCOVERY_TIMEOUT 60)

# kestrin-conform on an ALE bin and an EDL with event lines it passes over.
add_executable(test_conform_passed_over "${CMAKE_CURRENT_LIST_DIR}/test_conform_passed_over.cpp")
target_link_libraries(test_conform_passed_over PRIVATE Qt6::Core GTest::gtest kestrin_test_main_core kestrin_warnings)
target_include_directories(test_conform_passed_over PRIVATE "${KESTRIN_INCLUDE_tests}")
target_compile_definitions(test_conform_passed_over PRIVATE
  KESTRIN_CONFORM_PROGRAM="$<TARGET_FILE:kestrin-conform>")
add_dependencies(test_conform_passed_over kestrin-conform)
gtest_discover_tests(test_conform_passed_over DISCOVERY_TIMEOUT 60)
