#pragma once

#include "records/bin_index.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

namespace kestrin {

enum class RowTag { none, matched, downgrade, skipped };

/// @brief "matched", "downgrade", "skipped", or the empty text for none.
QString tag_name(RowTag tag);

/// @brief What the list can be narrowed to beside the search text.
enum class RowFilter {
    all,             ///< every row, as the list starts
    updates,         ///< events the export writes with another version
    not_in_bin,      ///< events whose clip the bin does not hold
    needs_attention, ///< downgrades skipped, reels or names kept
};

/// @brief One row of the analysis list.
struct AnalysisRow {
    /// The event index of an event row; NO_EVENT for a bin clip's row.
    static constexpr std::size_t NO_EVENT = std::size_t(-1);

    QString clip_name;    ///< BASE, or BASE + " (" + status + ")"
    QString edl_version;  ///< column "EDL Version"
    QString bin_version;  ///< column "Bin Version" (with its arrow or cross)
    RowTag tag = RowTag::none;
    QString search_text;  ///< clip_name lower-cased, what the filter searches
    std::size_t event = NO_EVENT;
    bool update = false;      ///< written with another version
    bool not_in_bin = false;  ///< an event whose clip the bin does not hold
    bool attention = false;   ///< a downgrade skipped, a reel or name kept

    bool operator==(const AnalysisRow&) const = default;
};

/// @brief All rows for the state: event rows in EDL order, then bin rows in
/// bin index order. Linear in events plus bin clips. Each event row says
/// what the export's decision for the event (@p decisions, decide_events of
/// the same document and tables) does with it, so that no row promises what
/// the export does not write: an update that keeps the event's own reel
/// says so, and an event that the export writes as it was read although the
/// bin holds another version says why.
std::vector<AnalysisRow> build_analysis_rows(const EdlDocument& document, const BinIndex& bin_clips,
                                             const MatchTables& tables, const ExportDecisions& decisions);

/// @brief Whether @p row is among the rows @p filter keeps.
bool row_passes(const AnalysisRow& row, RowFilter filter) noexcept;

/// @brief Indices of the rows that @p filter keeps and whose search_text
/// contains the lower-cased (not trimmed) @p search; with an empty search
/// and RowFilter::all, every row.
std::vector<std::size_t> filter_rows(const std::vector<AnalysisRow>& rows, QStringView search,
                                     RowFilter filter = RowFilter::all);

} // namespace kestrin
