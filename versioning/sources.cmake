target_sources(kestrin_core PRIVATE
  versioning/clip_names.h
  versioning/clip_names.cpp
  versioning/hash_slots.h
  versioning/matching.h
  versioning/matching.cpp)
