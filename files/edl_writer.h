#pragma once

#include "common/atomic_file.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief The bytes of the updated EDL: UTF-8 without BOM, LF line ends,
/// each event written as @p decisions say (by event index: the export's
/// own, decide_events).
QByteArray render_updated_edl(const EdlDocument& document, const std::vector<ExportDecision>& decisions);

/// @brief The same, decided here by decide_events of @p tables and @p options.
QByteArray render_updated_edl(const EdlDocument& document, const MatchTables& tables,
                              const ExportOptions& options);

/// @brief Hands the bytes of the updated EDL to @p sink a buffer at a time,
/// so that the whole output of a long cut is never held.
void write_updated_edl(ByteSink& sink, const EdlDocument& document, const std::vector<ExportDecision>& decisions);

/// @brief Writes the updated EDL, decided by decide_events, to @p output_path
/// atomically (write_file_atomically), so a failure at any step leaves what
/// was there before. Throws KestrinError naming the file, with the system's
/// reason.
void generate_updated_edl(const QString& output_path, const EdlDocument& document,
                          const MatchTables& tables, const ExportOptions& options);

/// @brief The output file name for an input EDL path: its file name without
/// the last extension, then "_matched.edl" ("scene.final.edl" gives
/// "scene.final_matched.edl"; ".edl" gives ".edl_matched.edl").
QString output_file_name(const QString& edl_path);

} // namespace kestrin
