#include "versioning/matching.h"

#include "common/text_rules.h"
#include "records/whole_cut_layout.h"
#include "versioning/clip_names.h"
#include "versioning/hash_slots.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrin {

namespace {

/// The candidate with the greatest version number; of equals, the first.
const BinClip& _newest(const BinIndex::Clips& candidates)
{
    if (candidates.size() == 1)
        return candidates.front();
    const BinClip* best = &candidates.front();
    VersionNumber best_number = extract_version_number(best->name);
    for (auto it = candidates.begin() + 1; it != candidates.end(); ++it) {
        VersionNumber number = extract_version_number(it->name);
        if (number > best_number) {
            best = &*it;
            best_number = std::move(number);
        }
    }
    return *best;
}

/// Normalised, lower-cased bin clip name to the first clip in bin index
/// order that has it: what a scan of the whole index would find. Only the
/// hashes of the names are kept (hash_slots.h says what that gains): a name
/// is lower-cased again to tell it from another with the same hash, which
/// happens for a bin's repeated names and seldom otherwise.
class ExactNames {
public:
    explicit ExactNames(const BinIndex& bin_clips)
    {
        const std::size_t count = bin_clips.clip_count();
        names_.reserve(count);
        clips_.reserve(count);
        for (const BinIndex::Entry& entry : bin_clips.entries())
            for (const BinClip& clip : entry.clips)
                _file(clip);
    }

    /// The first clip whose name is @p name normalised and lower-cased, or
    /// nullptr.
    const BinClip* find(QStringView name)
    {
        wanted_name_ = name;
        wanted_.clear();
        const std::uint32_t number = names_.find(_hash(name), IsName{*this});
        return number == HashSlots::NONE ? nullptr : clips_[number];
    }

private:
    std::uint64_t _hash(QStringView name)
    {
        unicode_lower_into(normalized_clip_name_view(name), other_);
        return slot_hash(other_);
    }

    /// Files @p clip unless an earlier clip has its name.
    void _file(const BinClip& clip)
    {
        const std::uint64_t hash = _hash(clip.name);
        wanted_name_ = clip.name;
        wanted_.clear();
        if (names_.insert(hash, std::uint32_t(clips_.size()), IsName{*this}) == HashSlots::NONE)
            clips_.push_back(&clip);
    }

    /// Whether the clip of a number has the name looked for. Names are
    /// lowered only when a slot's tag matches the hash looked for, which is
    /// seldom unless the name is there; the one looked for once, into wanted_.
    struct IsName {
        ExactNames& names;
        bool operator()(std::uint32_t number) const
        {
            if (names.wanted_.isEmpty())
                unicode_lower_into(normalized_clip_name_view(names.wanted_name_), names.wanted_);
            unicode_lower_into(normalized_clip_name_view(names.clips_[number]->name), names.other_);
            return names.other_ == names.wanted_;
        }
    };

    HashSlots names_;                                                        // to numbers in clips_
    std::vector<const BinClip*> clips_; // in bin index order
    QStringView wanted_name_;                                                // the name looked for, as given
    QString wanted_;                                                         // the same lowered, once needed (or empty)
    QString other_;                                                          // a name met on the way, lower-cased
};

/// One matching run's working state. The choice for a base name depends on
/// its candidate list alone, so it is worked out once per list and kept by
/// the list's position in the index; the exact-name lookup is built on the
/// first event whose key the index lacks. Neither outlives the run.
class MatchingRun {
public:
    explicit MatchingRun(const BinIndex& bin_clips) : bin_clips_(bin_clips), newest_(bin_clips.key_count()) {}

    /// The bin clip chosen for @p event, whose name splits into @p split,
    /// or nullptr.
    const BinClip* choose(const EdlClip& event, const ClipNameSplit& split)
    {
        // An empty clip name stays unmatched; the reel does not stand in.
        if (event.clip_name.isEmpty())
            return nullptr;
        unicode_lower_into(split.base_name, key_);
        if (const std::size_t position = bin_clips_.position_of(key_); position != BinIndex::npos) {
            const BinClip*& newest = newest_[position];
            if (newest == nullptr)
                newest = &_newest(bin_clips_.entries()[position].clips);
            return newest;
        }
        if (!exact_names_)
            exact_names_.emplace(bin_clips_);
        return exact_names_->find(event.clip_name);
    }

private:
    const BinIndex& bin_clips_;
    QString key_; // the event's key, lower-cased in place
    // By key position; null until an event asks. A pointer alone, not its
    // version too: a long bin's keys make this table one of the run's largest.
    std::vector<const BinClip*> newest_;
    std::optional<ExactNames> exact_names_;
};

/// The decision that writes the bin clip in @p event's place. What the
/// written EDL cannot carry is not written: an event line whose reel is two
/// words no longer reads as an event, and a name comment that reads back
/// otherwise names another clip. The event keeps its own texts there and
/// stays in the cut; the export says how many did.
ExportDecision _write_bin_clip(const BinClip& clip, const EdlClip& event, EventOutcome outcome)
{
    if (!is_writable_clip_name(clip.name))
        return ExportDecision{true, event.clip_name, event.reel, false, EventOutcome::name_unwritable};
    const QString& reel = clip.tape.isEmpty() ? clip.name : clip.tape;
    if (!is_writable_reel(reel))
        return ExportDecision{true, clip.name, event.reel, true, outcome};
    return ExportDecision{true, clip.name, reel, false, outcome};
}

bool _has_lone_surrogate(QStringView text) noexcept
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

/// A control character (Unicode category Cc). In a reel it reads back, but
/// a NUL cuts the line short for many programs that take the EDL next, and
/// the others are nothing an editing system would show or match.
constexpr bool _is_control(char16_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

/// A character that takes no room: a reel holding one looks like another
/// reel that it does not match.
constexpr bool _is_zero_width(char16_t c) noexcept
{
    return (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

/// The reader's line boundaries, and CR, which reading a file turns into LF.
constexpr bool _ends_a_line(char16_t c) noexcept
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1C || c == 0x1D || c == 0x1E
        || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

bool is_writable_reel(QStringView reel) noexcept
{
    if (reel.isEmpty() || reel.startsWith(u"AX") || _has_lone_surrogate(reel))
        return false;
    for (const QChar c : reel)
        if (is_whitespace(c) || _is_control(c.unicode()) || _is_zero_width(c.unicode()))
            return false;
    return true;
}

bool is_writable_clip_name(QStringView name) noexcept
{
    // A name of whitespace and dots alone reads back as no name at all: the
    // reader trims the name and strips its trailing dots.
    QStringView read_back = trimmed_view(name);
    while (read_back.endsWith(u'.'))
        read_back.chop(1);
    if (read_back.isEmpty() || _has_lone_surrogate(name))
        return false;
    for (const QChar c : name)
        if (_ends_a_line(c.unicode()))
            return false;
    return true;
}

namespace {

MatchTables _file_events(const std::vector<EdlClip>& edl_clips, MatchingRun& run)
{
    MatchTables tables;
    // Room for every event in each table, though each event takes room in
    // one alone: room that is never written costs no memory, where growing
    // a table would copy it again and again.
    tables.matched_clips.reserve(edl_clips.size());
    tables.downgrade_clips.reserve(edl_clips.size());
    tables.unmatched_clips.reserve(edl_clips.size());
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        const ClipNameSplit split = split_clip_name(edl_clips[i].clip_name);
        const BinClip* const chosen = run.choose(edl_clips[i], split);
        if (chosen == nullptr) {
            tables.unmatched_clips.push_back(i);
            continue;
        }
        // A version text is V and its digits, whose first run of digits is
        // those digits: comparing the digits compares the texts.
        // Keys grow with i, so each entry goes at the end of its table.
        if (compare_versions(split.version_digits, split_clip_name(chosen->name).version_digits) > 0)
            tables.downgrade_clips.emplace(i, *chosen);
        else
            tables.matched_clips.emplace(i, *chosen);
    }
    return tables;
}

} // namespace

std::optional<MatchTables> perform_matching(const std::vector<EdlClip>& edl_clips,
                                            const BinIndex& bin_clips)
{
    if (edl_clips.empty() || bin_clips.empty())
        return std::nullopt;
    MatchingRun run(bin_clips);
    return _file_events(edl_clips, run);
}

std::optional<std::pair<MatchTables, MatchTables>> perform_matching(const std::vector<EdlClip>& edl_clips,
                                                                    const std::vector<EdlClip>& more_clips,
                                                                    const BinIndex& bin_clips)
{
    if (edl_clips.empty() || bin_clips.empty())
        return std::nullopt;
    MatchingRun run(bin_clips);
    MatchTables tables = _file_events(edl_clips, run);
    return std::pair{std::move(tables), _file_events(more_clips, run)};
}

ExportDecision decide_export(const std::vector<EdlClip>& edl_clips, std::size_t index,
                             const MatchTables& tables, const ExportOptions& options)
{
    // Tables left by an earlier run may hold fewer or more events than the
    // current list; only indices of the current list have a decision.
    if (index >= edl_clips.size())
        return {};
    const EdlClip& event = edl_clips[index];
    const auto unchanged = [&](EventOutcome outcome) {
        return ExportDecision{options.keep_unmatched_clips, event.clip_name, event.reel, false, outcome};
    };

    if (const auto matched = tables.matched_clips.find(index); matched != tables.matched_clips.end()) {
        const BinClip& clip = matched->second;
        // Texts, not numbers: V014 against V14 is an update to the bin's name.
        const bool same_version = split_clip_name(event.clip_name).same_version_text(split_clip_name(clip.name));
        return same_version ? unchanged(EventOutcome::same_version)
                            : _write_bin_clip(clip, event, EventOutcome::updated);
    }
    if (const auto downgrade = tables.downgrade_clips.find(index); downgrade != tables.downgrade_clips.end()) {
        return options.allow_downgrades ? _write_bin_clip(downgrade->second, event, EventOutcome::downgraded)
                                        : unchanged(EventOutcome::downgrade_skipped);
    }
    return unchanged(EventOutcome::not_in_bin);
}

ExportOptions export_options_for(const EdlDocument& document, ExportOptions options)
{
    if (document.whole_cut)
        options.keep_unmatched_clips = true;
    return options;
}

ExportDecision decide_export(const EdlDocument& document, std::size_t index, const MatchTables& tables,
                             const ExportOptions& options)
{
    ExportDecision decision = decide_export(document.events, index, tables, export_options_for(document, options));
    if (!document.whole_cut || !decision.takes_bin_version())
        return decision;
    const EdlClip& event = document.events[index];
    const WholeCutPlace& place = document.whole_cut->places.at(index);
    // An "AX" reel names file-based media, found by its clip name; a line
    // of the edit on another clip's reel (its sound, say) is that clip's.
    // Neither reel changes, and neither counts as kept.
    if (place.ax_reel || !place.reel_of_clip) {
        decision.reel_to_use = event.reel;
        decision.kept_reel = false;
    }
    if (place.has_name_comment())
        return decision;
    // No comment to take the name: the update goes into the reel alone, or,
    // when the reel stays as it is, nowhere.
    decision.clip_name_to_use = event.clip_name;
    if (decision.reel_to_use == event.reel)
        return ExportDecision{true, event.clip_name, event.reel, false, EventOutcome::no_room_for_update};
    return decision;
}

void OutcomeCounts::add(const ExportDecision& decision) noexcept
{
    ++events;
    switch (decision.outcome) {
    case EventOutcome::updated: ++updated; break;
    case EventOutcome::downgraded: ++downgraded; break;
    case EventOutcome::downgrade_skipped: ++downgrades_skipped; break;
    case EventOutcome::same_version: ++unchanged; break;
    case EventOutcome::not_in_bin: ++not_in_bin; break;
    case EventOutcome::name_unwritable: ++names_kept; break;
    case EventOutcome::no_room_for_update: ++no_room_for_update; break;
    }
    reels_kept += decision.kept_reel ? 1 : 0;
    written += decision.include_clip ? 1 : 0;
}

ExportDecisions decide_events(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options)
{
    ExportDecisions decisions;
    decisions.events.reserve(document.events.size());
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        decisions.events.push_back(decide_export(document, i, tables, options));
        decisions.counts.add(decisions.events.back());
    }
    return decisions;
}

} // namespace kestrin
