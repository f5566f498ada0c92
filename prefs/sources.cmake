target_sources(kestrin_core PRIVATE
  prefs/preferences_manager.h
  prefs/preferences_manager.cpp)
