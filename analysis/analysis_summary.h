#pragma once

// The one-line summary of a conform that the window shows beside its status
// text: how many events the export updates, downgrades or leaves as they
// are, and how many it writes, as the export's own decisions count them
// (OutcomeCounts). Pure: it reads the state and changes nothing.

#include "records/bin_index.h"
#include "records/edl_document.h"
#include "records/passed_over_lines.h"
#include "versioning/matching.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief What is loaded: which of the two files were read successfully (a
/// file that gave no events or no clips counts as read), how many clips the
/// bin holds, and whether the EDL was read whole (its events are then event
/// lines: a transition's two sides are two of them).
struct LoadedFiles {
    bool edl = false;
    bool bin = false;
    std::size_t bin_clips = 0;
    bool whole_cut = false;
};

/// @brief The summary in one line, for example "15 events: 6 updated,
/// 2 downgrades skipped, 5 unchanged, 2 not in bin · 6 will be written".
/// Kinds of which there is none are left out. Empty when nothing is loaded;
/// says so when the EDL yields no events or the bin no clips. With an EDL
/// loaded, @p passed_over_line (passed_over_summary) ends it when given.
QString analysis_summary(const OutcomeCounts& counts, LoadedFiles loaded, const QString& passed_over_line = {});


} // namespace kestrin
