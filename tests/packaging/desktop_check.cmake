# The desktop entry and the file types it names: desktop-file-validate finds
# nothing wrong with the entry, which passes the files it is given (%F) and
# takes the two types of kestrin-mime.xml; the shared MIME database, built
# from that file alone, gives those types to *.edl and *.ale. Says "skipped"
# (which the test takes as skipped) when the tools are not installed.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P desktop_check.cmake
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "desktop_check: ${var} is not set")
  endif()
endforeach()
find_program(validate desktop-file-validate)
find_program(update_database update-mime-database)
if(NOT validate OR NOT update_database)
  message(STATUS "skipped: desktop-file-validate and update-mime-database are needed "
                 "(desktop-file-utils, shared-mime-info)")
  return()
endif()

set(entry "${SOURCE_DIR}/resources/kestrin.desktop")
execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${entry} (${result}):\n${said}")
endif()
file(READ "${entry}" text)
if(NOT text MATCHES "\nExec=kestrin %F\n" OR NOT text MATCHES "\nMimeType=text/x-edl;text/x-ale;\n")
  message(FATAL_ERROR "the desktop entry passes no files or names other types:\n${text}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/packages")
file(COPY_FILE "${SOURCE_DIR}/resources/kestrin-mime.xml" "${WORK_DIR}/packages/kestrin.xml")
# WORK_DIR ends in share/mime; its share/ as the data folder, the tool says
# nothing when all is well.
get_filename_component(data_dir "${WORK_DIR}" DIRECTORY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${data_dir}" "XDG_DATA_DIRS=${data_dir}"
                        "${update_database}" "${WORK_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "update-mime-database does not take kestrin-mime.xml (${result}):\n${said}")
endif()
file(READ "${WORK_DIR}/globs2" globs)
foreach(expected "text/x-edl:*.edl" "text/x-ale:*.ale")
  string(FIND "${globs}" ":${expected}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the database built from kestrin-mime.xml lacks ${expected}:\n${globs}")
  endif()
endforeach()
message(STATUS "desktop entry and file types checked")
