# What the program remembers that is not a preference: the recent files and
# the folders last used, in the platform's state folder.
target_sources(kestrin_core PRIVATE
  state/recent_files.h
  state/recent_files.cpp)
