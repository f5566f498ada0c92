# Installs the build into a fresh prefix and checks the installed tree: the
# files are where they belong, the program finds its resources from bin/, and
# the installed program starts (offscreen, with a home of its own).
# CUT: a folder holding cut.edl and bin.txt, which the installed command
# conforms into a printed change list.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPROBE=... -DVERSION=... -DCUT=... -P install_check.cmake
foreach(var BUILD_DIR PREFIX PROBE VERSION CUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

foreach(path
    "bin/kestrin"
    "bin/kestrin-conform"
    "share/kestrin/icon.icns"
    "share/kestrin/Kestrin - Documentation.pdf"
    "share/applications/kestrin.desktop"
    "share/mime/packages/kestrin.xml"
    "share/icons/hicolor/256x256/apps/kestrin.png"
    "share/man/man1/kestrin.1.gz"
    "share/man/man1/kestrin-conform.1.gz"
    "share/doc/kestrin/copyright"
    "share/doc/kestrin/changelog.gz")
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# What the program finds from where it is installed.
file(COPY "${PROBE}" DESTINATION "${PREFIX}/bin")
get_filename_component(probe_name "${PROBE}" NAME)
execute_process(
  COMMAND "${PREFIX}/bin/${probe_name}"
  RESULT_VARIABLE result OUTPUT_VARIABLE found ERROR_VARIABLE errors)
file(REMOVE "${PREFIX}/bin/${probe_name}")
set(expected "resources: ${PREFIX}/share/kestrin\npackaged: no\ninstalled: yes\nversion: ${VERSION}\nicon: 80x80\nmanual: yes\n")
if(NOT result EQUAL 0 OR NOT found STREQUAL expected)
  message(FATAL_ERROR "from ${PREFIX}/bin the program would find:\n${found}${errors}\nexpected:\n${expected}")
endif()

# The installed program itself starts and keeps running until stopped.
set(home "${PREFIX}-home")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
          QT_QPA_PLATFORM=offscreen "${PREFIX}/bin/kestrin"
  TIMEOUT 3
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result MATCHES "timeout")
  message(FATAL_ERROR "the installed program ended by itself (${result}):\n${output}")
endif()
if(NOT EXISTS "${home}/.config/Kestrin/preferences.json")
  message(FATAL_ERROR "the installed program did not start up: no preferences file written")
endif()
# The manual pages carry the version and read as manual pages.
foreach(page kestrin kestrin-conform)
  execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/${page}.1.gz"
                  RESULT_VARIABLE result OUTPUT_VARIABLE text)
  if(NOT result EQUAL 0 OR NOT text MATCHES "^\\.TH [A-Z-]+ 1 \"\" \"Kestrin ${VERSION}\"")
    message(FATAL_ERROR "share/man/man1/${page}.1.gz does not begin with its .TH line")
  endif()
endforeach()
# The installed command prints a change list with what is linked into it:
# nothing beside the programs is a library to load.
file(GLOB_RECURSE libraries "${PREFIX}/*.so" "${PREFIX}/*.so.*")
if(libraries)
  message(FATAL_ERROR "libraries installed beside the programs: ${libraries}")
endif()
set(list "${PREFIX}-changes.pdf")
file(REMOVE "${list}")
execute_process(
  COMMAND "${PREFIX}/bin/kestrin-conform" --edl "${CUT}/cut.edl" --bin "${CUT}/bin.txt"
          --change-list "${list}" --no-edl
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXISTS "${list}")
  file(READ "${list}" head LIMIT 4 HEX)
endif()
if(NOT result EQUAL 0 OR NOT head STREQUAL "25504446") # "%PDF"
  message(FATAL_ERROR "the installed kestrin-conform did not print a change list (${result}):\n${output}")
endif()

message(STATUS "installed tree in ${PREFIX} checked")
