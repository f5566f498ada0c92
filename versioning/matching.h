#pragma once

#include "records/bin_index.h"
#include "records/edl_document.h"

#include <QStringView>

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
    /// The bin clip's name is written, but the reel the bin gives for it
    /// (its tape, or its name when the tape is empty) could not stand as one
    /// field of an event line, so the event keeps its own reel.
    bool kept_reel = false;
    /// The bin clip's name would not read back from an EDL, so the event
    /// keeps its own clip name and its own reel.
    bool kept_name = false;

    bool operator==(const ExportDecision&) const = default;
};

/// @brief Whether @p reel, written as an event line's reel, reads back as
/// that reel: not empty, no whitespace (which also ends a line or splits
/// the field), not beginning with "AX" (the reader passes such events
/// over), and no lone surrogate (which UTF-8 cannot carry).
bool is_writable_reel(QStringView reel) noexcept;

/// @brief Whether @p name, written after "* FROM CLIP NAME: ", reads back as
/// that name: not empty, no line boundary of the reader (nor CR, which a read
/// turns into one), no whitespace at either end and no full stop at the end
/// (the reader trims and strips trailing dots), and no lone surrogate.
bool is_writable_clip_name(QStringView name) noexcept;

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

/// @brief What an export would write, counted by decide_export.
struct ExportCount {
    std::size_t events = 0;     ///< events included
    std::size_t reels_kept = 0; ///< of those, events with kept_reel
    std::size_t names_kept = 0; ///< of those, events with kept_name

    bool operator==(const ExportCount&) const = default;
};

/// @brief The included events, and how many of them kept their own reel or
/// clip name in place of the bin's.
ExportCount count_export(const std::vector<EdlClip>& edl_clips, const MatchTables& tables,
                         const ExportOptions& options);

} // namespace kestrin
