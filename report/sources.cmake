# The printed change list, for the window and the command: it links QtGui
# (fonts, QPdfWriter) and none of the widgets.
target_sources(kestrin_print PRIVATE
  report/change_list_report.h
  report/change_list_report.cpp)
