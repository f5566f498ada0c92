# One conform routine for the window, kestrin-conform and the benchmarks.
target_sources(kestrin_core PRIVATE
  conform/conform.h
  conform/conform.cpp
  conform/change_list.h
  conform/change_list.cpp)
