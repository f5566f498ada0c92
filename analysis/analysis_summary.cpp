#include "analysis/analysis_summary.h"

#include "versioning/clip_names.h"

#include <QStringList>

namespace kestrin {

namespace {

const QString SEPARATOR = QStringLiteral(" \u00b7 ");

/// "1 event", "2 events".
QString _count(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

} // namespace

AnalysisCounts count_analysis(const std::vector<EdlClip>& edl_clips, const BinIndex& bin_clips,
                              const MatchTables& tables, const ExportOptions& options)
{
    AnalysisCounts counts;
    counts.events = edl_clips.size();
    counts.bin_clips = bin_clips.clip_count();
    for (std::size_t i = 0; i < edl_clips.size(); ++i) {
        // Whether it is written is the export rule's to say; the kind only
        // says why, with the same test the analysis rows use.
        if (decide_export(edl_clips, i, tables, options).include_clip)
            ++counts.will_be_written;
        if (const auto matched = tables.matched_clips.find(i); matched != tables.matched_clips.end()) {
            const bool same = split_clip_name(edl_clips[i].clip_name)
                                  .same_version_text(split_clip_name(matched->second.name));
            ++(same ? counts.unchanged : counts.updated);
        } else if (tables.downgrade_clips.count(i) != 0) {
            ++(options.allow_downgrades ? counts.downgraded : counts.downgrades_skipped);
        } else {
            ++counts.not_in_bin;
        }
    }
    return counts;
}

QString passed_over_summary(const PassedOverLines& passed_over)
{
    if (passed_over.total() == 0)
        return {};
    const struct {
        std::size_t count;
        const char* one;
        const char* many;
    } CAUSES[] = {
        {passed_over.ax_reels, "on an AX reel", "on AX reels"},
        {passed_over.transitions, "transition", "transitions"},
        {passed_over.other_tracks, "on another track", "on other tracks"},
        {passed_over.drop_frame, "with drop-frame timecodes", "with drop-frame timecodes"},
        {passed_over.other, "in another form", "in other forms"},
    };
    QStringList causes;
    for (const auto& cause : CAUSES)
        if (cause.count != 0)
            causes << _count(cause.count, cause.one, cause.many);
    return _count(passed_over.total(), "event line", "event lines") + QStringLiteral(" passed over: ")
        + causes.join(QStringLiteral(", "));
}

QString analysis_summary(const AnalysisCounts& counts, LoadedFiles loaded, const PassedOverLines& passed_over)
{
    QStringList parts;
    if (loaded.edl) {
        if (counts.events == 0) {
            parts << QStringLiteral("No events in the EDL");
        } else if (!loaded.bin) {
            parts << _count(counts.events, "event", "events") << QStringLiteral("no bin imported");
        } else {
            QStringList kinds;
            const struct {
                std::size_t count;
                const char* one;
                const char* many;
            } KINDS[] = {
                {counts.updated, "updated", "updated"},
                {counts.downgraded, "downgraded", "downgraded"},
                {counts.downgrades_skipped, "downgrade skipped", "downgrades skipped"},
                {counts.unchanged, "unchanged", "unchanged"},
                {counts.not_in_bin, "not in bin", "not in bin"},
            };
            for (const auto& kind : KINDS)
                if (kind.count != 0)
                    kinds << _count(kind.count, kind.one, kind.many);
            parts << _count(counts.events, "event", "events") + QStringLiteral(": ")
                         + kinds.join(QStringLiteral(", "))
                  << QStringLiteral("%1 will be written").arg(counts.will_be_written);
        }
        // Next to the events read: what the reader could not read as events.
        if (QString passed = passed_over_summary(passed_over); !passed.isEmpty())
            parts << passed;
    }
    if (loaded.bin) {
        const bool earlier_matches = loaded.edl && counts.not_in_bin < counts.events;
        if (counts.bin_clips == 0 && earlier_matches)
            parts << QStringLiteral("No clips in the bin: the earlier bin's matches stay");
        else if (counts.bin_clips == 0)
            parts << QStringLiteral("No clips in the bin");
        else if (!loaded.edl)
            parts << _count(counts.bin_clips, "bin clip", "bin clips") << QStringLiteral("no EDL imported");
    }
    if (parts.isEmpty())
        return {};
    // Sentence case after the first part.
    for (qsizetype i = 1; i < parts.size(); ++i)
        parts[i][0] = parts[i][0].toLower();
    return parts.join(SEPARATOR);
}

} // namespace kestrin
