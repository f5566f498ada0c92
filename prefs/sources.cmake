target_sources(kestrin_core PRIVATE
  prefs/preferences_manager.h
  prefs/preferences_manager.cpp)
# The Preferences dialog belongs to the window.
if(TARGET kestrin_gui)
  target_sources(kestrin_gui PRIVATE
    prefs/preferences_dialog.h
    prefs/preferences_dialog.cpp)
endif()
