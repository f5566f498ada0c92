#pragma once

#include "common/atomic_file.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

namespace kestrin {

/// @brief The bytes of the updated EDL: UTF-8 without BOM, LF line ends.
QByteArray render_updated_edl(const EdlDocument& document, const MatchTables& tables,
                              const ExportOptions& options);

/// @brief Gives the export decision for one event index.
using DecisionSource = std::function<ExportDecision(std::size_t index)>;

/// @brief The same bytes with each event's decision taken from @p decide
/// instead of from the match tables.
QByteArray render_updated_edl(const EdlDocument& document, const DecisionSource& decide);

/// @brief Hands the bytes of the updated EDL to @p sink a buffer at a time,
/// so that the whole output of a long cut is never held.
void write_updated_edl(ByteSink& sink, const EdlDocument& document, const MatchTables& tables,
                       const ExportOptions& options);

/// @brief Writes the updated EDL to @p output_path atomically
/// (write_file_atomically), so a failure at any step leaves what was there
/// before. Throws KestrinError naming the file, with the system's reason.
void generate_updated_edl(const QString& output_path, const EdlDocument& document,
                          const MatchTables& tables, const ExportOptions& options);

/// @brief The output file name for an input EDL path: its file name without
/// the last extension, then "_matched.edl" ("scene.final.edl" gives
/// "scene.final_matched.edl"; ".edl" gives ".edl_matched.edl").
QString output_file_name(const QString& edl_path);

} // namespace kestrin
