# The About box, its icon and the resource lookup. The bundle's Info.plist is
# read with libplist, which reads both the XML and the binary form.
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)

target_sources(kestrin_gui PRIVATE
  app/about_box.h
  app/about_box.cpp
  app/icon_scaling.h
  app/icon_scaling.cpp
  app/resources.h
  app/resources.cpp)
target_link_libraries(kestrin_gui PRIVATE PkgConfig::PLIST)
# An installed program states the build's version in its About box.
set_property(SOURCE app/resources.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KESTRIN_VERSION="${PROJECT_VERSION}")
