#pragma once

#include "records/bin_index.h"

#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief Parses decoded bin-table text (LF line ends) into a new index.
/// Text whose first line that holds anything is "Heading" is read as an ALE
/// (Avid Log Exchange): the line of column names after "Column", the rows
/// after "Data", each TAB separating two cells where it stands; any other
/// text as a tab-delimited table whose first line names the columns.
/// Throws KestrinError "Empty bin file",
/// "Could not find 'Name' column in bin file", or for an ALE without its
/// "Column" or "Data" line or with a FIELD_DELIM other than TABS a message
/// that says so, naming @p file_path (when given) and the line.
BinIndex parse_bin_text(QStringView text, const QString& file_path = QString());

/// @brief Reads, decodes and parses the bin table at @p file_path.
BinIndex parse_bin_file(const QString& file_path);

} // namespace kestrin
