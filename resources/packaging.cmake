# Installing and packaging the application with its resources.
#   Linux: <prefix>/bin/kestrin, <prefix>/share/kestrin/{icon.icns, manual},
#          the desktop entry, its icon and its file types (.edl, .ale),
#          the manual pages, the copyright and changelog;
#          `cmake --build <dir> --target package` makes a .deb.
#   macOS: Kestrin.app with the icon and the manual in Contents/Resources and
#          the version in Contents/Info.plist; the package is a disk image.
# The program finds its resources beside itself, in ../share/kestrin, or in
# the bundle (app/resources.cpp), so each layout works unchanged.
include(GNUInstallDirs)

# What a Debian user expects beside the programs: a manual page for each
# (share/man/man1) and the copyright and changelog (share/doc/kestrin), the
# manual pages and the changelog compressed as Debian's policy asks. Made at
# configure time: a change to a source reconfigures.
if(NOT APPLE)
  set(kestrin_doc_dir "${CMAKE_BINARY_DIR}/doc")
  set(VERSION "${PROJECT_VERSION}")
  foreach(page kestrin.1 kestrin-conform.1)
    configure_file(resources/man/${page} "${kestrin_doc_dir}/${page}" @ONLY)
    file(ARCHIVE_CREATE OUTPUT "${kestrin_doc_dir}/${page}.gz" PATHS "${kestrin_doc_dir}/${page}"
         FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
    install(FILES "${kestrin_doc_dir}/${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  configure_file(resources/doc/changelog "${kestrin_doc_dir}/changelog" COPYONLY)
  file(ARCHIVE_CREATE OUTPUT "${kestrin_doc_dir}/changelog.gz" PATHS "${kestrin_doc_dir}/changelog"
       FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  install(FILES "${kestrin_doc_dir}/changelog.gz" resources/doc/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrin)
endif()

if(NOT TARGET kestrin)
  return()
endif()

add_dependencies(kestrin kestrin_resources)

if(APPLE)
  set(kestrin_bundle_resources "${KESTRIN_ICON_ICNS}" "${KESTRIN_MANUAL_PDF}")
  set_source_files_properties(${kestrin_bundle_resources} PROPERTIES
    GENERATED TRUE
    MACOSX_PACKAGE_LOCATION Resources)
  target_sources(kestrin PRIVATE ${kestrin_bundle_resources})
  set_target_properties(kestrin PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME Kestrin
    MACOSX_BUNDLE_INFO_PLIST "${CMAKE_SOURCE_DIR}/resources/Info.plist.in"
    MACOSX_BUNDLE_GUI_IDENTIFIER org.kestrin.Kestrin
    MACOSX_BUNDLE_BUNDLE_NAME Kestrin
    MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
    MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
    MACOSX_BUNDLE_ICON_FILE icon.icns)
  install(TARGETS kestrin BUNDLE DESTINATION .)
  set(CPACK_GENERATOR DragNDrop)
else()
  install(TARGETS kestrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${KESTRIN_ICON_ICNS}" "${KESTRIN_MANUAL_PDF}"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrin)
  install(FILES resources/kestrin.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The file types the desktop entry takes; the package's triggers (and
  # update-mime-database after `cmake --install`) add them to the database.
  install(FILES resources/kestrin-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestrin.xml)
  install(FILES "${KESTRIN_ICON_PNG}"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin")
set(CPACK_PACKAGE_CONTACT "Kestrin maintainers <maintainers@kestrin.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Brings an EDL up to date with the newest clip versions of a bin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestrin)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# dpkg-shlibdeps finds the libraries the program links; Qt's plugins are
# loaded at run time and have to be named: the window-system plugins and the
# image plugin that reads the .icns icon. xdg-open shows the manual; the
# Noto fonts print clip names in scripts beyond the list's own font
# (Devanagari, Thai, Japanese ...), which would otherwise print as U+FFFD.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-core, fonts-noto-cjk")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin reads an EDL (CMX 3600) and a bin listing (an Avid bin exported as tab-delimited text, or an ALE), finds for every event the newest version of its clip in the bin, shows a colour-coded table of the changes and writes <name>_matched.edl. Its command kestrin-conform runs the same conform from scripts; it can also keep every line of the EDL and update the versions in place (the whole cut).")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

include(CPack)
