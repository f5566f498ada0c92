target_sources(kestrin_core PRIVATE
  analysis/analysis_rows.h
  analysis/analysis_rows.cpp
  analysis/analysis_summary.h
  analysis/analysis_summary.cpp
  analysis/row_colours.h)
# The list model and the list itself belong to the window.
if(TARGET kestrin_gui)
  target_sources(kestrin_gui PRIVATE
    analysis/analysis_model.h
    analysis/analysis_model.cpp
    analysis/analysis_tree.h
    analysis/analysis_tree.cpp)
endif()
