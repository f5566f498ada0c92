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

const QString UPDATE_ARROW = QStringLiteral("\u2192 ");
const QString IGNORED_CROSS = QStringLiteral("\u2717 ");

/// A row whose clip name text is BASE alone, or BASE followed by its status
/// in parentheses.
AnalysisRow _row(const QString& base, QStringView status, QString edl_version, QString bin_version, RowTag tag)
{
    AnalysisRow row;
    if (status.isEmpty()) {
        row.clip_name = base;
    } else {
        row.clip_name.reserve(base.size() + status.size() + 3);
        row.clip_name += base;
        row.clip_name += u" (";
        row.clip_name += status;
        row.clip_name += u')';
    }
    row.edl_version = std::move(edl_version);
    row.bin_version = std::move(bin_version);
    row.tag = tag;
    row.search_text = unicode_lower(row.clip_name);
    return row;
}

const BinClip* _entry(const std::map<std::size_t, BinClip>& table, std::size_t index)
{
    const auto it = table.find(index);
    return it == table.end() ? nullptr : &it->second;
}

/// The row of one event when both lists are loaded: what the export rule
/// does with it under the current options. The rule is decide_export's
/// alone; the row only names its outcome. An event is updated when the rule
/// writes it under another clip name than its own: the rule keeps an event's
/// own name unless it writes the bin clip, and a bin clip of the same name
/// has the same version, which the rule never writes in the event's place.
AnalysisRow _event_row(const std::vector<EdlClip>& edl_clips, std::size_t index, const QString& base,
                       const QString& ev, const BinClip* matched, const BinClip* downgrade,
                       const MatchTables& tables, const ExportOptions& options)
{
    const ExportDecision decision = decide_export(edl_clips, index, tables, options);
    const bool written = decision.include_clip;
    const bool updated = written && decision.clip_name_to_use != edl_clips[index].clip_name;
    if (matched != nullptr) {
        const QString nv = split_clip_name(matched->name).version_text();
        if (updated)
            return _row(base, {}, ev, UPDATE_ARROW + nv, RowTag::matched);
        return written ? _row(base, u"same version: will be exported", ev, ev, RowTag::none)
                       : _row(base, u"same version: will be skipped", ev, ev, RowTag::skipped);
    }
    if (downgrade != nullptr) {
        const QString nv = split_clip_name(downgrade->name).version_text();
        if (updated)
            return _row(base, {}, ev, UPDATE_ARROW + nv, RowTag::downgrade);
        return written ? _row(base, u"older bin version: will be ignored", ev, IGNORED_CROSS + nv, RowTag::none)
                       : _row(base, u"older bin version: will be skipped", ev, nv, RowTag::skipped);
    }
    return written ? _row(base, u"no new version: will be exported", ev, {}, RowTag::none)
                   : _row(base, u"no new version: will be skipped", ev, {}, RowTag::skipped);
}

} // namespace

std::vector<AnalysisRow> build_analysis_rows(const std::vector<EdlClip>& edl_clips,
                                             const BinIndex& bin_clips,
                                             const MatchTables& tables,
                                             const ExportOptions& options)
{
    std::vector<AnalysisRow> rows;
    if (edl_clips.empty() && bin_clips.empty())
        return rows;
    const bool both_files_loaded = !edl_clips.empty() && !bin_clips.empty();
    // At most one row per event and one per bin clip: room for all of them
    // at once spares moving every event row when the bin rows follow.
    rows.reserve(edl_clips.size() + bin_clips.clip_count());

    // Lower-cased names of the bin clips that some event uses.
    QSet<QString> matched_bin_clips;
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        // Version texts come upper-cased already; base names keep their case.
        const ClipNameSplit split = split_clip_name(edl_clips[i].clip_name);
        const QString base = unicode_upper(split.base_name);
        const QString ev = split.version_text();
        const BinClip* matched = _entry(tables.matched_clips, i);
        const BinClip* downgrade = _entry(tables.downgrade_clips, i);
        if (both_files_loaded) {
            rows.push_back(_event_row(edl_clips, i, base, ev, matched, downgrade, tables, options));
            if (const BinClip* used = matched != nullptr ? matched : downgrade)
                matched_bin_clips.insert(unicode_lower(used->name));
        } else if (const BinClip* earlier = matched != nullptr ? matched : downgrade) {
            // Tables an earlier run left behind: its bin version, no status.
            rows.push_back(_row(base, {}, ev, split_clip_name(earlier->name).version_text(), RowTag::none));
        } else {
            rows.push_back(_row(base, {}, ev, {}, RowTag::none));
        }
    }

    // Every bin clip when no EDL is loaded, else those that no event uses.
    if (!bin_clips.empty()) {
        for (const BinIndex::Entry& entry : bin_clips.entries()) {
            for (const BinClip& clip : entry.clips) {
                if (both_files_loaded && matched_bin_clips.contains(unicode_lower(clip.name)))
                    continue;
                const ClipNameSplit split = split_clip_name(clip.name);
                const QString base = unicode_upper(split.base_name);
                const QString nv = split.version_text();
                if (both_files_loaded)
                    rows.push_back(_row(base, u"no EDL clip: will be skipped", {}, nv, RowTag::skipped));
                else
                    rows.push_back(_row(base, {}, {}, nv, RowTag::none));
            }
        }
    }
    return rows;
}

std::vector<std::size_t> filter_rows(const std::vector<AnalysisRow>& rows, QStringView search)
{
    std::vector<std::size_t> shown;
    const QString needle = unicode_lower(search);
    shown.reserve(needle.isEmpty() ? rows.size() : 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (needle.isEmpty() || rows[i].search_text.contains(needle))
            shown.push_back(i);
    return shown;
}

} // namespace kestrin
