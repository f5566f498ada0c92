#pragma once

// The one-line summary of a conform that the window shows beside its status
// text: how many events the export updates, downgrades or leaves as they
// are, and how many it writes. Pure: it reads the state and changes nothing.

#include "records/bin_index.h"
#include "records/edl_document.h"
#include "records/passed_over_lines.h"
#include "versioning/matching.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief What the export does with the events, counted by kind. Every event
/// falls in exactly one of the seven kinds from @c updated to
/// @c no_room_for_update, by the effect of its export decision.
struct AnalysisCounts {
    std::size_t events = 0;
    std::size_t updated = 0;            ///< written under the bin clip's other version
    std::size_t downgraded = 0;         ///< written under the bin clip's older version
    std::size_t downgrades_skipped = 0; ///< the bin's version is older and downgrades are off
    std::size_t unchanged = 0;          ///< the bin holds the same version
    std::size_t not_in_bin = 0;         ///< no bin clip for the event
    std::size_t names_unwritable = 0;   ///< the bin's clip name cannot be written: written as read
    std::size_t no_room_for_update = 0; ///< whole cut: no name comment, reel stays: written as read
    std::size_t reels_kept = 0;         ///< of the updated and downgraded, those keeping their own reel
    std::size_t will_be_written = 0;    ///< events the export includes (decide_export)
    std::size_t bin_clips = 0;          ///< clips in the bin index
    /// The EDL was read whole: its events are event lines (a transition's
    /// two sides are two of them).
    bool whole_cut = false;

    bool operator==(const AnalysisCounts&) const = default;
};

/// @brief Counts the events of @p document by what decide_export makes of
/// them under @p options; linear in the events.
AnalysisCounts count_analysis(const EdlDocument& document, const BinIndex& bin_clips, const MatchTables& tables,
                              const ExportOptions& options);

/// @brief The same for events read the default way.
AnalysisCounts count_analysis(const std::vector<EdlClip>& edl_clips, const BinIndex& bin_clips,
                              const MatchTables& tables, const ExportOptions& options);

/// @brief Which of the two files were read successfully (a file that gave no
/// events or no clips counts as read).
struct LoadedFiles {
    bool edl = false;
    bool bin = false;
};

/// @brief The summary in one line, for example "15 events: 6 updated,
/// 2 downgrades skipped, 5 unchanged, 2 not in bin · 6 will be written".
/// Kinds of which there is none are left out. Empty when nothing is loaded;
/// says so when the EDL yields no events or the bin no clips. With an EDL
/// loaded, @p passed_over_line (passed_over_summary) ends it when given.
QString analysis_summary(const AnalysisCounts& counts, LoadedFiles loaded, const QString& passed_over_line = {});


} // namespace kestrin
