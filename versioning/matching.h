#pragma once

#include "records/bin_index.h"
#include "records/edl_document.h"

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrin {

/// @brief A match table: event index to the chosen bin clip, in increasing
/// order of index, with the lookups of a std::map. A sorted array rather
/// than a tree: a matching run adds each index at the end, a lookup is a
/// binary search, and an entry costs the pair alone, not a tree node
/// allocated for it.
class EventClipTable {
public:
    using value_type = std::pair<std::size_t, BinClip>;
    using Entries = std::vector<value_type>;
    using const_iterator = Entries::const_iterator;

    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }

    /// @brief The entry of @p index, or end().
    const_iterator find(std::size_t index) const noexcept
    {
        const auto it = _lower_bound(index);
        return it != entries_.end() && it->first == index ? it : entries_.end();
    }
    std::size_t count(std::size_t index) const noexcept { return find(index) != end() ? 1 : 0; }
    bool contains(std::size_t index) const noexcept { return find(index) != end(); }

    /// @brief The clip of @p index. @throws std::out_of_range when there is none.
    const BinClip& at(std::size_t index) const
    {
        const auto it = find(index);
        if (it == end())
            throw std::out_of_range("no entry for this event index");
        return it->second;
    }

    /// @brief The clip of @p index, added empty when there is none.
    BinClip& operator[](std::size_t index) { return _insert(index, BinClip{}).first->second; }

    /// @brief Adds @p clip under @p index unless the index has one; at the
    /// end, without moving anything, when @p index is the greatest so far.
    /// Returns the entry and whether it was added.
    std::pair<const_iterator, bool> emplace(std::size_t index, BinClip clip)
    {
        const auto [it, added] = _insert(index, std::move(clip));
        return {it, added};
    }

    /// @brief Room for @p count entries.
    void reserve(std::size_t count) { entries_.reserve(count); }

    bool operator==(const EventClipTable&) const = default;

private:
    const_iterator _lower_bound(std::size_t index) const noexcept
    {
        return std::lower_bound(entries_.begin(), entries_.end(), index,
                                [](const value_type& entry, std::size_t wanted) { return entry.first < wanted; });
    }

    std::pair<Entries::iterator, bool> _insert(std::size_t index, BinClip&& clip)
    {
        if (entries_.empty() || entries_.back().first < index) {
            entries_.emplace_back(index, std::move(clip));
            return {entries_.end() - 1, true};
        }
        auto it = entries_.begin() + (_lower_bound(index) - entries_.cbegin());
        if (it->first == index)
            return {it, false};
        return {entries_.emplace(it, index, std::move(clip)), true};
    }

    Entries entries_;
};

/// @brief The three match tables, keyed by event index.
struct MatchTables {
    EventClipTable matched_clips;   ///< bin clip not older than the event's
    EventClipTable downgrade_clips; ///< bin clip older than the event's
    /// Events without a bin clip, or with an empty clip name: their indices,
    /// in event order. The event itself is the one at that index of the
    /// event list matched (nothing but its being unmatched is read here, so
    /// no copy of it is kept).
    std::vector<std::size_t> unmatched_clips;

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

/// @brief What the export makes of one event, whether or not it writes it:
/// the one outcome that the analysis rows, the summary, the success box, the
/// change list, the writers and every count read.
enum class EventOutcome : std::uint8_t {
    not_in_bin,        ///< no bin clip for the event: its own texts
    same_version,      ///< the bin holds the event's own version: its own texts
    downgrade_skipped, ///< the bin's version is older and downgrades are off: its own texts
    updated,           ///< the bin clip's other (newer, or equal-numbered) version is written
    downgraded,        ///< the bin clip's older version is written
    /// The bin clip's name would break the EDL's lines (a line break, CR, a
    /// lone surrogate, or no name at all): the event keeps its own texts.
    name_unwritable,
    /// An event of the whole cut with no name comment, whose reel cannot
    /// carry the update either: it is written as it was read.
    no_room_for_update,
};

/// @brief What the export does with one event.
struct ExportDecision {
    bool include_clip = false;
    QString clip_name_to_use;
    QString reel_to_use;
    /// The bin clip's version is written, but the reel the bin gives for it
    /// (its tape, or its name when the tape is empty) could not stand as one
    /// field of an event line, so the event keeps its own reel.
    bool kept_reel = false;
    EventOutcome outcome = EventOutcome::not_in_bin;

    /// @brief The bin clip's version is written (updated or downgraded).
    bool takes_bin_version() const noexcept
    {
        return outcome == EventOutcome::updated || outcome == EventOutcome::downgraded;
    }

    bool operator==(const ExportDecision&) const = default;
};

/// @brief Whether @p reel, written as an event line's reel, reads back as
/// that reel: not empty, no whitespace (which also ends a line or splits
/// the field), not beginning with "AX" (the reader passes such events
/// over), and no lone surrogate (which UTF-8 cannot carry); nor a control
/// character (Unicode category Cc, NUL among them) or a zero-width one
/// (U+200B..U+200D, U+2060, U+FEFF), which no tape name holds and which
/// would make the reel look like another.
bool is_writable_reel(QStringView reel) noexcept;

/// @brief Whether @p name can be written after "* FROM CLIP NAME: " without
/// breaking the EDL's lines: a name at all (not empty, nor only whitespace
/// and dots, which read back as none), no line boundary of the reader (nor
/// CR, which a read turns into one), and no lone surrogate (which UTF-8
/// cannot carry). Whitespace at either end or a full stop at the end read
/// back as nearly the same name, and are written.
bool is_writable_clip_name(QStringView name) noexcept;

/// @brief Files every event in exactly one table. Returns nothing (the guard)
/// when either list is empty: the caller then keeps its last tables.
/// Linear in events plus bin clips.
std::optional<MatchTables> perform_matching(const std::vector<EdlClip>& edl_clips,
                                            const BinIndex& bin_clips);

/// @brief perform_matching of @p edl_clips, with its guard, and in the same
/// run of @p more_clips (which may be empty): what the run builds for the
/// bin (the exact-name lookup, which takes about a third of a run over a
/// large bin) is built once for both.
std::optional<std::pair<MatchTables, MatchTables>> perform_matching(const std::vector<EdlClip>& edl_clips,
                                                                    const std::vector<EdlClip>& more_clips,
                                                                    const BinIndex& bin_clips);

/// @brief The export rule for the event at @p index of a list read the
/// default way (each event a new line of the written list).
ExportDecision decide_export(const std::vector<EdlClip>& edl_clips, std::size_t index,
                             const MatchTables& tables, const ExportOptions& options);

/// @brief The options a document is decided with: a document read whole
/// (the whole cut) keeps every event, so @c keep_unmatched_clips is on for
/// it; any other document takes @p options as they are.
ExportOptions export_options_for(const EdlDocument& document, ExportOptions options);

/// @brief The export rule for the event at @p index of @p document, as its
/// writer carries it out. Read the default way, the rule above. Read whole,
/// every event is written (export_options_for) and its line decides what
/// can change: an "AX" reel, or the reel of another clip on a line of the
/// same edit, stays; an event without a name comment takes the update in
/// its reel alone, and one whose reel cannot take it either is written as
/// read (EventOutcome::no_room_for_update). The clip name and reel of the
/// decision are then exactly those the written line holds.
ExportDecision decide_export(const EdlDocument& document, std::size_t index, const MatchTables& tables,
                             const ExportOptions& options);

/// @brief What the export does with the events, counted one way: every
/// event in exactly one of the outcomes, and of them those the export
/// writes and the updates that keep their own reel. The summary, the success
/// box, the change list and the command all say these counts.
struct OutcomeCounts {
    std::size_t events = 0;             ///< events decided
    std::size_t updated = 0;            ///< written under the bin clip's other (newer) version
    std::size_t downgraded = 0;         ///< written under the bin clip's older version
    std::size_t downgrades_skipped = 0; ///< the bin's version is older and downgrades are off
    std::size_t unchanged = 0;          ///< the bin holds the event's own version
    std::size_t not_in_bin = 0;         ///< no bin clip for the event
    std::size_t names_kept = 0;         ///< the bin's clip name cannot be written: written as read
    std::size_t no_room_for_update = 0; ///< whole cut: no name comment, reel stays: written as read
    std::size_t reels_kept = 0;         ///< of the updated and downgraded, those keeping their own reel
    std::size_t written = 0;            ///< events the export includes

    /// @brief Counts @p decision in.
    void add(const ExportDecision& decision) noexcept;

    bool operator==(const OutcomeCounts&) const = default;
};

/// @brief Every event's decision, made once for a document, its match
/// tables and the options, with their counts: what everything that shows or
/// writes the export reads, instead of deciding again.
struct ExportDecisions {
    std::vector<ExportDecision> events; ///< by event index
    OutcomeCounts counts;
};

/// @brief decide_export of every event of @p document, in order, counted.
/// Linear in the events.
ExportDecisions decide_events(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options);

} // namespace kestrin
