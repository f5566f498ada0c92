#pragma once

// The analysis rows as kestrin-conform --analysis prints them.

#include "analysis/analysis_rows.h"

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief The rows at @p shown as TSV in UTF-8, with a header line: clip
/// name, EDL version, bin version and tag. A TAB, line feed, carriage return
/// or backslash inside a field is written as \\t, \\n, \\r or \\\\, so that
/// each row stays one line of four fields.
QByteArray rows_as_tsv(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown);

/// @brief The same rows as a JSON array of objects with the members
/// clip_name, edl_version, bin_version and tag, in that order, indented by
/// two spaces, and a line feed.
QByteArray rows_as_json(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown);

} // namespace kestrin
