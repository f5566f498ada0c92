#pragma once

#include "records/bin_index.h"

#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief Parses decoded bin-table text (LF line ends) into a new index.
/// Throws KestrinError "Empty bin file" or
/// "Could not find 'Name' column in bin file".
BinIndex parse_bin_text(QStringView text);

/// @brief Reads, decodes and parses the bin table at @p file_path.
BinIndex parse_bin_file(const QString& file_path);

} // namespace kestrin
