target_sources(kestrin_core PRIVATE
  files/text_file.h
  files/text_file.cpp
  files/text_encoder.h
  files/text_encoder.cpp
  files/edl_reader.h
  files/edl_reader.cpp
  files/edl_line_matcher.h
  files/line_scan.h
  files/edl_line_matcher.cpp
  files/event_fields.h
  files/passed_over_lines.h
  files/passed_over_lines.cpp
  files/bin_reader.h
  files/bin_reader.cpp
  files/edl_writer.h
  files/edl_writer.cpp
  files/utf8_builder.h
  files/edl_whole_cut_reader.h
  files/edl_whole_cut_reader.cpp
  files/edl_in_place_writer.h
  files/edl_in_place_writer.cpp)
# The event line pattern the hand matcher is held to; the tests alone link it.
target_sources(kestrin_reference_patterns PRIVATE
  files/event_pattern.h
  files/event_pattern.cpp)
