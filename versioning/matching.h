#pragma once

#include "records/bin_index.h"
#include "records/edl_document.h"

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kestrin {

/// @brief The three match tables, keyed by event index.
struct MatchTables {
    std::map<std::size_t, BinClip> matched_clips;   ///< bin clip not older than the event's
    std::map<std::size_t, BinClip> downgrade_clips; ///< bin clip older than the event's
    std::vector<std::pair<std::size_t, EdlClip>> unmatched_clips; ///< in event order

    /// @brief All three empty: matching has not run (or found nothing to file).
    bool empty() const noexcept
    {
        return matched_clips.empty() && downgrade_clips.empty() && unmatched_clips.empty();
    }
};

/// @brief The two export options.
struct ExportOptions {
    bool keep_unmatched_clips = false;
    bool allow_downgrades = false;
};

/// @brief What the export does with one event.
struct ExportDecision {
    bool include_clip = false;
    QString clip_name_to_use;
    QString reel_to_use;

    bool operator==(const ExportDecision&) const = default;
};

/// @brief Files every event in exactly one table. Returns nothing (the guard)
/// when either list is empty: the caller then keeps its last tables.
/// Linear in events plus bin clips.
std::optional<MatchTables> perform_matching(const std::vector<EdlClip>& edl_clips,
                                            const BinIndex& bin_clips);

/// @brief The export rule for the event at @p index.
ExportDecision decide_export(const std::vector<EdlClip>& edl_clips, std::size_t index,
                             const MatchTables& tables, const ExportOptions& options);

/// @brief How many events decide_export would include.
std::size_t count_clips_for_export(const std::vector<EdlClip>& edl_clips,
                                   const MatchTables& tables, const ExportOptions& options);

} // namespace kestrin
