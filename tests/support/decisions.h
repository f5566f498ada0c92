#pragma once

// The export's counts of a list of events given as values, for tests that
// build their events by hand: the list becomes a document read the default
// way, decided once (decide_events).

#include "analysis/analysis_rows.h"
#include "conform/change_list.h"
#include "records/bin_index.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <vector>

namespace kestrin::test {

/// @brief decide_events of a document holding @p events.
inline ExportDecisions decisions_of(const std::vector<EdlClip>& events, const MatchTables& tables,
                                    const ExportOptions& options)
{
    EdlDocument document;
    document.events = events;
    return decide_events(document, tables, options);
}

/// @brief The counts of decisions_of.
inline OutcomeCounts counts_of(const std::vector<EdlClip>& events, const MatchTables& tables,
                               const ExportOptions& options)
{
    return decisions_of(events, tables, options).counts;
}

/// @brief build_analysis_rows of a document holding @p events, as decided
/// by decisions_of.
inline std::vector<AnalysisRow> rows_of(const std::vector<EdlClip>& events, const BinIndex& bin_clips,
                                        const MatchTables& tables, const ExportOptions& options)
{
    EdlDocument document;
    document.events = events;
    return build_analysis_rows(document, bin_clips, tables, decide_events(document, tables, options));
}

/// @brief The change list of @p document as decide_events decides it.
inline ChangeList change_list_of(const EdlDocument& document, const MatchTables& tables,
                                 const ExportOptions& options)
{
    return make_change_list(document, tables, options, decide_events(document, tables, options));
}

} // namespace kestrin::test
