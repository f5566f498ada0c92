target_sources(kestrin_core PRIVATE
  analysis/analysis_rows.h
  analysis/analysis_rows.cpp
  analysis/analysis_summary.h
  analysis/analysis_summary.cpp)
