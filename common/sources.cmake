target_sources(kestrin_core PRIVATE
  common/error.h
  common/text_rules.h
  common/text_rules.cpp)
