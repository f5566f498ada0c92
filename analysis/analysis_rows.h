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

/// @brief One row of the analysis list.
struct AnalysisRow {
    QString clip_name;    ///< BASE, or BASE + " (" + status + ")"
    QString edl_version;  ///< column "EDL Version"
    QString bin_version;  ///< column "Bin Version" (with its arrow or cross)
    RowTag tag = RowTag::none;
    QString search_text;  ///< clip_name lower-cased, what the filter searches

    bool operator==(const AnalysisRow&) const = default;
};

/// @brief All rows for the state: event rows in EDL order, then bin rows in
/// bin index order. Linear in events plus bin clips. Each event row says
/// what decide_export of @p document does with the event, so that no row
/// promises what the export does not write: an update that keeps the
/// event's own reel says so, and an event that the export writes as it was
/// read although the bin holds another version says why.
std::vector<AnalysisRow> build_analysis_rows(const EdlDocument& document, const BinIndex& bin_clips,
                                             const MatchTables& tables, const ExportOptions& options);

/// @brief The same for events read the default way.
std::vector<AnalysisRow> build_analysis_rows(const std::vector<EdlClip>& edl_clips,
                                             const BinIndex& bin_clips,
                                             const MatchTables& tables,
                                             const ExportOptions& options);

/// @brief Indices of the rows whose search_text contains the lower-cased
/// (not trimmed) @p search; every row when it is empty.
std::vector<std::size_t> filter_rows(const std::vector<AnalysisRow>& rows, QStringView search);

} // namespace kestrin
