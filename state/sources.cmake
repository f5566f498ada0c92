# What the program remembers that is not a preference: the recent files,
# the folders last used and the window's place, in the platform's state
# folder.
target_sources(kestrin_core PRIVATE
  state/recent_files.h
  state/recent_files.cpp
  state/window_place.h
  state/window_place.cpp)
