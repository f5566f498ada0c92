# One conform routine for the window, kestrin-conform and the benchmarks:
# importing (import), the rules of an export and its files (export), the
# user's texts (messages), the headless request (request) and the change
# list; conform.h is the door that holds them all.
target_sources(kestrin_core PRIVATE
  conform/conform.h
  conform/messages.h
  conform/messages.cpp
  conform/import.h
  conform/import.cpp
  conform/export.h
  conform/export.cpp
  conform/request.h
  conform/request.cpp
  conform/change_list.h
  conform/change_list.cpp)
