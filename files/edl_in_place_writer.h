#pragma once

// Writing an EDL read whole (files/edl_whole_cut_reader.h) with its versions
// updated in place. The output is the input line for line, with the marker
// line after the header (the leading TITLE: and FCM: lines, or at the top
// when there are none), written as the input was (TextForm): in its
// encoding, with its byte-order mark, each line with the line end it had
// (the marker line with that of the line before it), and with a final line
// end only when the input had one; an EDL goes back to the editing system
// it came from and must read there as it did. Only when the input's
// encoding cannot hold a new clip name or reel is the whole file written in
// UTF-8, and the writer says so.
// Only the updated events change, as their export decision says (the
// decision of a document read whole, decide_export, asks only for what its
// line can take: an "AX" reel stays, and so does the reel of another clip
// on a line of the same edit): the clip name in their name comment becomes
// the new one, and their reel the one the decision chose, on their event
// line and on the "M2" speed-change lines of their edit that name it (a
// speed change left on the old reel would name a reel no event has). A
// longer reel takes the room of the spaces behind it (never a TAB) before
// the fields after it move right, by the difference and no more; a shorter
// one is filled with spaces, so that nothing moves. Every other line, and
// every other character of a changed line, is written as it was read.

#include "files/edl_writer.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace kestrin {

/// @brief The bytes of the whole-cut EDL, each event written as
/// @p decisions say (by event index: the export's own, decide_events). When
/// the input's encoding cannot hold every new clip name and reel and the
/// file is written in UTF-8 instead, @p encoding_given_up (when given) is
/// set to that encoding, else emptied.
/// @pre @p document was read whole (its @c whole_cut is set and holds a
/// place for every event); throws std::invalid_argument otherwise.
QByteArray render_whole_cut_edl(const EdlDocument& document, const std::vector<ExportDecision>& decisions,
                                QString* encoding_given_up = nullptr);

/// @brief The same, decided here by decide_events of @p tables and @p options.
QByteArray render_whole_cut_edl(const EdlDocument& document, const MatchTables& tables,
                                const ExportOptions& options, QString* encoding_given_up = nullptr);

/// @brief Hands the bytes of the whole-cut EDL to @p sink a buffer at a
/// time, so that the whole output is never held. Returns the encoding given
/// up for UTF-8, or the empty text (render_whole_cut_edl).
QString write_whole_cut_edl(ByteSink& sink, const EdlDocument& document, const std::vector<ExportDecision>& decisions);

} // namespace kestrin
