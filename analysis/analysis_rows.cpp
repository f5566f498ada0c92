#include "analysis/analysis_rows.h"

#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <QSet>

namespace kestrin {

QString tag_name(RowTag tag)
{
    switch (tag) {
    case RowTag::matched:
        return QStringLiteral("matched");
    case RowTag::downgrade:
        return QStringLiteral("downgrade");
    case RowTag::skipped:
        return QStringLiteral("skipped");
    case RowTag::none:
        break;
    }
    return {};
}

namespace {

constexpr char16_t UPDATE_ARROW[] = u"\u2192 ";
constexpr char16_t IGNORED_CROSS[] = u"\u2717 ";

/// Makes the texts of the rows. The version columns, which hold a few
/// distinct texts many times over, are made once per distinct text.
class RowTexts {
public:
    /// A row whose clip name text is BASE alone, or BASE followed by its
    /// status in parentheses.
    AnalysisRow row(QStringView base, QStringView status, const QString& edl_version, const QString& bin_version,
                    RowTag tag)
    {
        AnalysisRow row;
        if (status.isEmpty()) {
            row.clip_name = base.toString();
        } else {
            row.clip_name.reserve(base.size() + status.size() + 3);
            row.clip_name += base;
            row.clip_name += u" (";
            row.clip_name += status;
            row.clip_name += u')';
        }
        row.edl_version = edl_version;
        row.bin_version = bin_version;
        row.tag = tag;
        QString lowered = unicode_lower(row.clip_name);
        row.search_text = lowered == row.clip_name ? row.clip_name : std::move(lowered);
        return row;
    }

    /// The upper-cased base name, valid until the next call.
    QStringView upper(QStringView base)
    {
        unicode_upper_into(base, upper_);
        return upper_;
    }

    /// The version text of @p digits with @p prefix before it ("V014",
    /// "→ V014"), the same QString for the same text.
    QString version(QStringView prefix, QStringView digits)
    {
        if (digits.isEmpty() && prefix.isEmpty())
            return {};
        QString text = prefix.toString();
        if (!digits.isEmpty()) {
            text += u'V';
            text += digits;
        }
        auto it = versions_.constFind(text);
        if (it == versions_.cend())
            it = versions_.insert(text);
        return *it;
    }

private:
    QSet<QString> versions_;
    QString upper_;
};

/// The row of one event when both lists are loaded: what the export rule
/// does with it under the current options. The rule is decide_export's
/// alone; the row only names its outcome.
AnalysisRow _event_row(RowTexts& texts, const ExportDecision& decision, QStringView base, const QString& ev,
                       const BinClip* bin_clip)
{
    const bool written = decision.include_clip;
    const QStringView nv = bin_clip != nullptr ? split_clip_name(bin_clip->name).version_digits : QStringView();
    AnalysisRow row;
    switch (decision.outcome) {
    case EventOutcome::updated:
    case EventOutcome::downgraded: {
        const RowTag tag = decision.outcome == EventOutcome::updated ? RowTag::matched : RowTag::downgrade;
        row = texts.row(base, decision.kept_reel ? u"updated, keeps its own reel" : u"", ev,
                        texts.version(UPDATE_ARROW, nv), tag);
        row.update = true;
        row.attention = decision.kept_reel;
        return row;
    }
    case EventOutcome::same_version:
        return written ? texts.row(base, u"same version: will be exported", ev, ev, RowTag::none)
                       : texts.row(base, u"same version: will be skipped", ev, ev, RowTag::skipped);
    case EventOutcome::downgrade_skipped:
        row = written ? texts.row(base, u"older bin version: will be ignored", ev, texts.version(IGNORED_CROSS, nv),
                                  RowTag::none)
                      : texts.row(base, u"older bin version: will be skipped", ev, texts.version({}, nv),
                                  RowTag::skipped);
        row.attention = true;
        return row;
    case EventOutcome::name_unwritable:
        row = texts.row(base, u"the bin's clip name cannot be written: will be exported unchanged", ev,
                        texts.version(IGNORED_CROSS, nv), RowTag::none);
        row.attention = true;
        return row;
    case EventOutcome::no_room_for_update:
        row = texts.row(base, u"no name comment to take the update: will be exported unchanged", ev,
                        texts.version(IGNORED_CROSS, nv), RowTag::none);
        row.attention = true;
        return row;
    case EventOutcome::not_in_bin:
        break;
    }
    row = written ? texts.row(base, u"no new version: will be exported", ev, {}, RowTag::none)
                  : texts.row(base, u"no new version: will be skipped", ev, {}, RowTag::skipped);
    row.not_in_bin = true;
    return row;
}

const BinClip* _entry(const EventClipTable& table, std::size_t index)
{
    const auto it = table.find(index);
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

namespace {

std::vector<AnalysisRow> _build_rows(const std::vector<EdlClip>& edl_clips, const BinIndex& bin_clips,
                                     const MatchTables& tables, const std::vector<ExportDecision>& decisions)
{
    std::vector<AnalysisRow> rows;
    if (edl_clips.empty() && bin_clips.empty())
        return rows;
    const bool both_files_loaded = !edl_clips.empty() && !bin_clips.empty();
    // At most one row per event and one per bin clip: room for all of them
    // at once spares moving every event row when the bin rows follow.
    rows.reserve(edl_clips.size() + bin_clips.clip_count());
    RowTexts texts;

    // Lower-cased names of the bin clips that some event uses.
    QSet<QString> matched_bin_clips;
    // By position in the bin index: the base names that some event uses,
    // whose other clips are other versions of a shot in the cut.
    std::vector<bool> used_shots(both_files_loaded ? bin_clips.key_count() : 0, false);
    QString lowered;
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        // Version texts come upper-cased already; base names keep their case.
        const ClipNameSplit split = split_clip_name(edl_clips[i].clip_name);
        const QStringView base = texts.upper(split.base_name);
        const QString ev = texts.version({}, split.version_digits);
        const BinClip* matched = _entry(tables.matched_clips, i);
        const BinClip* downgrade = _entry(tables.downgrade_clips, i);
        if (both_files_loaded) {
            rows.push_back(_event_row(texts, decisions.at(i), base, ev, matched != nullptr ? matched : downgrade));
            rows.back().event = i;
            if (const BinClip* used = matched != nullptr ? matched : downgrade) {
                unicode_lower_into(used->name, lowered);
                if (!matched_bin_clips.contains(lowered))
                    matched_bin_clips.insert(QString(lowered.constData(), lowered.size()));
                // The event's own base name; when the bin has none (the clip
                // was found by its exact name), that of the clip it found.
                unicode_lower_into(split.base_name, lowered);
                std::size_t shot = bin_clips.position_of(lowered);
                if (shot == BinIndex::npos) {
                    unicode_lower_into(split_clip_name(used->name).base_name, lowered);
                    shot = bin_clips.position_of(lowered);
                }
                if (shot != BinIndex::npos)
                    used_shots[shot] = true;
            }
        } else if (const BinClip* earlier = matched != nullptr ? matched : downgrade) {
            // Tables an earlier run left behind: its bin version, no status.
            rows.push_back(texts.row(base, {}, ev, texts.version({}, split_clip_name(earlier->name).version_digits),
                                     RowTag::none));
            rows.back().event = i;
        } else {
            rows.push_back(texts.row(base, {}, ev, {}, RowTag::none));
            rows.back().event = i;
        }
    }

    // Every bin clip when no EDL is loaded, else those that no event uses:
    // other versions of a shot the cut uses, or shots it does not use.
    if (!bin_clips.empty()) {
        for (std::size_t position = 0; position < bin_clips.key_count(); ++position) {
            const BinIndex::Entry& entry = bin_clips.entries()[position];
            for (const BinClip& clip : entry.clips) {
                if (both_files_loaded) {
                    unicode_lower_into(clip.name, lowered);
                    if (matched_bin_clips.contains(lowered))
                        continue;
                }
                const ClipNameSplit split = split_clip_name(clip.name);
                const QStringView base = texts.upper(split.base_name);
                const QString nv = texts.version({}, split.version_digits);
                if (both_files_loaded)
                    rows.push_back(texts.row(base,
                                             used_shots[position] ? u"other version: will be skipped"
                                                                  : u"no EDL clip: will be skipped",
                                             {}, nv, RowTag::skipped));
                else
                    rows.push_back(texts.row(base, {}, {}, nv, RowTag::none));
            }
        }
    }
    return rows;
}

} // namespace

std::vector<AnalysisRow> build_analysis_rows(const EdlDocument& document, const BinIndex& bin_clips,
                                             const MatchTables& tables, const ExportDecisions& decisions)
{
    return _build_rows(document.events, bin_clips, tables, decisions.events);
}

bool row_passes(const AnalysisRow& row, RowFilter filter) noexcept
{
    switch (filter) {
    case RowFilter::all:
        return true;
    case RowFilter::updates:
        return row.update;
    case RowFilter::not_in_bin:
        return row.not_in_bin;
    case RowFilter::needs_attention:
        return row.attention;
    }
    return true;
}

std::vector<std::size_t> filter_rows(const std::vector<AnalysisRow>& rows, QStringView search, RowFilter filter)
{
    std::vector<std::size_t> shown;
    const QString needle = unicode_lower(search);
    shown.reserve(needle.isEmpty() && filter == RowFilter::all ? rows.size() : 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (row_passes(rows[i], filter) && (needle.isEmpty() || rows[i].search_text.contains(needle)))
            shown.push_back(i);
    return shown;
}

} // namespace kestrin
