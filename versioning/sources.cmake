target_sources(kestrin_core PRIVATE
  versioning/clip_names.h
  versioning/clip_names.cpp
  versioning/hash_slots.h
  versioning/matching.h
  versioning/matching.cpp)
# The pattern tables the clip-name operations are held to; the tests alone
# link them.
target_sources(kestrin_reference_patterns PRIVATE
  versioning/version_patterns.h
  versioning/version_patterns.cpp)
