# The About box, its icon and the resource lookup. The bundle's Info.plist is
# read with libplist, which reads both the XML and the binary form.
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)

target_sources(kestrin_gui PRIVATE
  app/about_box.h
  app/about_box.cpp
  app/icon_scaling.h
  app/icon_scaling.cpp
  app/resources.h
  app/resources.cpp
  app/empty_window_title.h
  app/empty_window_title.cpp)
target_link_libraries(kestrin_gui PRIVATE PkgConfig::PLIST)

# Under X11 an empty window title needs the X connection itself: Qt shows
# the program's name in place of an empty title (the About box has none).
if(UNIX AND NOT APPLE)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(kestrin_gui PRIVATE PkgConfig::XCB)
  set_property(SOURCE app/empty_window_title.cpp APPEND PROPERTY COMPILE_DEFINITIONS KESTRIN_WITH_XCB)
endif()
