target_sources(kestrin_core PRIVATE
  prefs/preferences_manager.h
  prefs/preferences_manager.cpp
  prefs/recent_files.h
  prefs/recent_files.cpp
  prefs/window_place.h
  prefs/window_place.cpp)
# The Preferences dialog belongs to the window.
if(TARGET kestrin_gui)
  target_sources(kestrin_gui PRIVATE
    prefs/preferences_dialog.h
    prefs/preferences_dialog.cpp)
endif()
