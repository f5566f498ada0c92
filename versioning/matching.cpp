#include "versioning/matching.h"

#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <QHash>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrin {

namespace {

/// The bin clip that a list of candidates offers an event, with the digits
/// of its version text (a view into the clip's name in the index), which
/// every event of that base name compares against.
struct Choice {
    const BinClip* clip = nullptr;
    QStringView version_digits;
};

/// The candidate with the greatest version number; of equals, the first.
const BinClip& _newest(const std::vector<BinClip>& candidates)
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
/// order that has it: what a scan of the whole index would find. Kept as
/// the hashes of the names alone, in an open-addressed table: a name is
/// lower-cased again to tell it from another with the same hash, which
/// happens for a bin's repeated names and seldom otherwise. Holding every
/// lower-cased name instead would cost a heap text per bin clip. Each slot
/// holds the upper half of its name's hash beside the clip's number, so a
/// probe passes over other names without reading anything but the slot.
class ExactNames {
public:
    explicit ExactNames(const BinIndex& bin_clips)
    {
        const std::size_t count = bin_clips.clip_count();
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        slots_.assign(size, EMPTY);
        clips_.reserve(count);
        for (const BinIndex::Entry& entry : bin_clips.entries()) {
            for (const BinClip& clip : entry.clips) {
                _lowered(clip, wanted_);
                const std::uint64_t hash = qHash(wanted_);
                const std::size_t slot = _find(hash);
                if (slots_[slot] != EMPTY)
                    continue; // an earlier clip has the name
                slots_[slot] = (hash & TAG_MASK) | std::uint64_t(clips_.size());
                clips_.push_back(&clip);
            }
        }
    }

    /// The first clip whose name is @p name normalised and lower-cased, or nullptr.
    const BinClip* find(QStringView name)
    {
        unicode_lower_into(normalized_clip_name_view(name), wanted_);
        const std::uint64_t at = slots_[_find(qHash(wanted_))];
        return at == EMPTY ? nullptr : clips_[std::size_t(at & ~TAG_MASK)];
    }

private:
    static constexpr std::uint64_t EMPTY = ~std::uint64_t(0);
    // The upper half of a slot is the upper half of the name's hash; the
    // lower half, the clip's number (a bin holds far fewer than 2^32 clips).
    static constexpr std::uint64_t TAG_MASK = ~std::uint64_t(0) << 32;

    static void _lowered(const BinClip& clip, QString& out)
    {
        unicode_lower_into(normalized_clip_name_view(clip.name), out);
    }

    /// The slot that holds the name in wanted_ (whose hash is @p hash), or
    /// the empty slot where it would go.
    std::size_t _find(std::uint64_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = hash & TAG_MASK;
        for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t at = slots_[slot];
            if (at == EMPTY)
                return slot;
            if ((at & TAG_MASK) != tag)
                continue;
            _lowered(*clips_[std::size_t(at & ~TAG_MASK)], other_);
            if (other_ == wanted_)
                return slot;
        }
    }

    std::vector<std::uint64_t> slots_;  // hash tag and clip number, or EMPTY
    std::vector<const BinClip*> clips_; // in bin index order
    QString wanted_;                    // the name looked for, lower-cased
    QString other_;                     // a name met on the way, lower-cased
};

/// One matching run's working state. The choice for a base name depends on
/// its candidate list alone, so it is worked out once per list; the
/// exact-name lookup is built on the first event whose key the index lacks.
/// Neither outlives the run.
class MatchingRun {
public:
    explicit MatchingRun(const BinIndex& bin_clips) : bin_clips_(bin_clips) { }

    /// The bin clip chosen for an event's (non-empty) name, or none.
    Choice choose(QStringView name, const ClipNameSplit& split)
    {
        unicode_lower_into(split.base_name, key_);
        if (const std::vector<BinClip>* candidates = bin_clips_.find(key_)) {
            auto it = choices_.find(candidates);
            if (it == choices_.end()) {
                const BinClip& newest = _newest(*candidates);
                it = choices_.insert(candidates, Choice{&newest, split_clip_name(newest.name).version_digits});
            }
            return *it;
        }
        if (!exact_names_)
            exact_names_.emplace(bin_clips_);
        const BinClip* exact = exact_names_->find(name);
        if (exact == nullptr)
            return {};
        return Choice{exact, split_clip_name(exact->name).version_digits};
    }

private:
    const BinIndex& bin_clips_;
    QHash<const std::vector<BinClip>*, Choice> choices_;
    std::optional<ExactNames> exact_names_;
    QString key_; // the event's key, lower-cased in place
};

/// The decision that writes the bin clip in @p event's place. What the
/// written EDL cannot carry is not written: an event line whose reel is two
/// words no longer reads as an event, and a name comment that reads back
/// otherwise names another clip. The event keeps its own texts there and
/// stays in the cut; the export says how many did.
ExportDecision _write_bin_clip(const BinClip& clip, const EdlClip& event)
{
    if (!is_writable_clip_name(clip.name))
        return ExportDecision{true, event.clip_name, event.reel, false, true};
    const QString& reel = clip.tape.isEmpty() ? clip.name : clip.tape;
    if (!is_writable_reel(reel))
        return ExportDecision{true, clip.name, event.reel, true, false};
    return ExportDecision{true, clip.name, reel};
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
        if (is_whitespace(c))
            return false;
    return true;
}

bool is_writable_clip_name(QStringView name) noexcept
{
    if (name.isEmpty() || is_whitespace(name.front()) || is_whitespace(name.back()) || name.back() == u'.'
        || _has_lone_surrogate(name))
        return false;
    for (const QChar c : name)
        if (_ends_a_line(c.unicode()))
            return false;
    return true;
}

std::optional<MatchTables> perform_matching(const std::vector<EdlClip>& edl_clips,
                                            const BinIndex& bin_clips)
{
    if (edl_clips.empty() || bin_clips.empty())
        return std::nullopt;

    MatchTables tables;
    // Room for every event in each table, though each event takes room in
    // one alone: room that is never written costs no memory, where growing
    // a table would copy it again and again.
    tables.matched_clips.reserve(edl_clips.size());
    tables.downgrade_clips.reserve(edl_clips.size());
    tables.unmatched_clips.reserve(edl_clips.size());
    MatchingRun run(bin_clips);
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        const EdlClip& event = edl_clips[i];
        // An empty clip name stays unmatched; the reel does not stand in.
        const ClipNameSplit split = split_clip_name(event.clip_name);
        const Choice choice = event.clip_name.isEmpty() ? Choice{} : run.choose(event.clip_name, split);
        if (choice.clip == nullptr) {
            tables.unmatched_clips.push_back(i);
            continue;
        }
        // A version text is V and its digits, whose first run of digits is
        // those digits: comparing the digits compares the texts.
        // Keys grow with i, so each entry goes at the end of its table.
        if (compare_versions(split.version_digits, choice.version_digits) > 0)
            tables.downgrade_clips.emplace(i, *choice.clip);
        else
            tables.matched_clips.emplace(i, *choice.clip);
    }
    return tables;
}

ExportDecision decide_export(const std::vector<EdlClip>& edl_clips, std::size_t index,
                             const MatchTables& tables, const ExportOptions& options)
{
    // Tables left by an earlier run may hold fewer or more events than the
    // current list; only indices of the current list have a decision.
    if (index >= edl_clips.size())
        return {};
    const EdlClip& event = edl_clips[index];
    const ExportDecision unchanged{options.keep_unmatched_clips, event.clip_name, event.reel};

    if (const auto matched = tables.matched_clips.find(index); matched != tables.matched_clips.end()) {
        const BinClip& clip = matched->second;
        // Texts, not numbers: V014 against V14 is an update to the bin's name.
        const bool same_version = split_clip_name(event.clip_name).same_version_text(split_clip_name(clip.name));
        return same_version ? unchanged : _write_bin_clip(clip, event);
    }
    if (const auto downgrade = tables.downgrade_clips.find(index); downgrade != tables.downgrade_clips.end())
        return options.allow_downgrades ? _write_bin_clip(downgrade->second, event) : unchanged;
    return unchanged;
}

std::size_t count_clips_for_export(const std::vector<EdlClip>& edl_clips,
                                   const MatchTables& tables, const ExportOptions& options)
{
    return count_export(edl_clips, tables, options).events;
}

ExportCount count_export(const std::vector<EdlClip>& edl_clips, const MatchTables& tables,
                         const ExportOptions& options)
{
    ExportCount count;
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        const ExportDecision decision = decide_export(edl_clips, i, tables, options);
        if (!decision.include_clip)
            continue;
        ++count.events;
        count.reels_kept += decision.kept_reel ? 1 : 0;
        count.names_kept += decision.kept_name ? 1 : 0;
    }
    return count;
}

} // namespace kestrin
