# Plain value types: the events of an EDL and the clips of a bin, as the
# readers give them and matching and the writer take them. They depend on
# nothing of ours but common/.
target_sources(kestrin_core PRIVATE
  records/edl_document.h
  records/bin_index.h
  records/passed_over_lines.h
  records/timecode.h records/timecode.cpp
  records/frame_rate.h records/frame_rate.cpp
  records/frame_count.h records/frame_count.cpp
  records/whole_cut_layout.h
  records/folder_scan.h)
