# The help components' test writes binary property lists with libplist.
if(TARGET test_help_components AND TARGET PkgConfig::PLIST)
  target_link_libraries(test_help_components PRIVATE PkgConfig::PLIST)
endif()
