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

QString analysis_summary(const AnalysisCounts& counts, LoadedFiles loaded)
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
