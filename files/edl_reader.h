#pragma once

#include "records/edl_document.h"

#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief Parses decoded EDL text (LF line ends) into a new document.
/// Never fails: lines that fit no rule are passed over, and those among
/// them that look like event lines are counted in passed_over by cause.
EdlDocument parse_edl_text(QStringView text);

/// @brief The title and frame-count mode of decoded EDL text, found as
/// parse_edl_text finds them; the document holds no events.
EdlDocument parse_edl_header(QStringView text);

/// @brief Reads, decodes and parses the EDL at @p file_path.
/// Throws KestrinError (naming the file) when it cannot be read or decoded.
EdlDocument parse_edl_file(const QString& file_path);

} // namespace kestrin
