target_sources(kestrin_core PRIVATE
  common/error.h
  common/file_kind.h
  common/file_kind.cpp
  common/text_rules.h
  common/text_rules.cpp
  common/text_form.h
  common/utf8_scan.h
  common/utf8_scan.cpp
  common/native_path.h
  common/native_path.cpp
  common/regular_file.h
  common/regular_file.cpp
  common/natural_order.h
  common/natural_order.cpp
  common/atomic_file.h
  common/atomic_file.cpp)
