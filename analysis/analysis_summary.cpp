/*
 * Builds the conform's one-line summary from the export's counts and from what is loaded. Parts
 * are collected in a fixed order: first the EDL parts (the event total with its nonzero kinds, the
 * written count and the passed-over line), then the bin's part. Every part after the first starts
 * lower-case, and all parts are joined with a middle dot. Each count is written with a singular
 * label only when it is exactly 1.
 */
#include "analysis/analysis_summary.h"

#include <QStringList>

namespace kestrin {

namespace {

const QString SEPARATOR = QStringLiteral(" \u00b7 ");

/// "1 event", "2 events".
QString _count(std::size_t count, const char* one, const char* many)
{
    // _count(1, "event", "events") gives "1 event"; a count of 2 gives "2 events".
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

} // namespace

QString analysis_summary(const OutcomeCounts& counts, LoadedFiles loaded, const QString& passed_over_line)
{
    QStringList parts;
    if (loaded.edl) {
        // With no events, this message takes the place of the counts, but the passed-over line is
        // still added after it.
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
                {counts.names_kept, "kept as read: the bin's clip name cannot be written",
                 "kept as read: the bin's clip names cannot be written"},
                {counts.no_room_for_update, "kept as read: no name comment to take the update",
                 "kept as read: no name comment to take the update"},
            };
            // Kinds appear in the table's order. A kind with a zero count is left out entirely.
            for (const auto& kind : KINDS)
                if (kind.count != 0)
                    kinds << _count(kind.count, kind.one, kind.many);
            if (counts.reels_kept != 0)
                kinds << _count(counts.reels_kept, "update keeps its own reel", "updates keep their own reels");
            // Read whole, each line of a transition or a key is an event of its own.
            parts << (loaded.whole_cut ? _count(counts.events, "event line", "event lines")
                                       : _count(counts.events, "event", "events"))
                         + QStringLiteral(": ") + kinds.join(QStringLiteral(", "))
                  << QStringLiteral("%1 will be written").arg(counts.written);
        }
        // Next to the events read: what the reader could not read as events.
        if (!passed_over_line.isEmpty())
            parts << passed_over_line;
    }
    if (loaded.bin) {
        // With an EDL loaded, having fewer events not in the bin than events means some events
        // still hold matches from an earlier bin. For example, 10 events with 4 not in the bin,
        // plus an empty bin, give the "earlier bin's matches stay" text.
        const bool earlier_matches = loaded.edl && counts.not_in_bin < counts.events;
        if (loaded.bin_clips == 0 && earlier_matches)
            parts << QStringLiteral("No clips in the bin: the earlier bin's matches stay");
        else if (loaded.bin_clips == 0)
            parts << QStringLiteral("No clips in the bin");
        else if (!loaded.edl)
            parts << _count(loaded.bin_clips, "bin clip", "bin clips") << QStringLiteral("no EDL imported");
    }
    // When nothing is loaded, the result is the empty string.
    if (parts.isEmpty())
        return {};
    // Sentence case after the first part.
    for (qsizetype i = 1; i < parts.size(); ++i)
        parts[i][0] = parts[i][0].toLower();
    return parts.join(SEPARATOR);
}

} // namespace kestrin
