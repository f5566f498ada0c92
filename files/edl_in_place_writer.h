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
// UTF-8, and the count says so.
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

/// @brief What a whole-cut export writes, event by event.
struct WholeCutCount {
    std::size_t events = 0;  ///< events in the cut: all of them are written
    std::size_t updated = 0; ///< events that take the bin's version (their reel or clip name changes)
    /// Events that take the bin's clip name but keep their own reel, since
    /// the bin's would not stand in an event line ("AX" reels not counted:
    /// they always stay).
    std::size_t reels_kept = 0;
    /// Events that keep their own clip name and reel, since the bin's name
    /// would not read back from an EDL.
    std::size_t names_kept = 0;
    /// Events with an update but no name comment, whose reel cannot carry
    /// it (it stays as it is): they are written as they were read.
    std::size_t names_unwritten = 0;
    /// The input's encoding, when it cannot hold every new clip name and
    /// reel and the file was written in UTF-8 instead; empty when the file
    /// was written in its own encoding. (Known once rendered: not counted
    /// by count_whole_cut_export.)
    QString encoding_given_up{};

    bool operator==(const WholeCutCount&) const = default;
};

/// @brief The bytes of the whole-cut EDL, each event's decision taken from
/// @p decide, and what was written in @p count when given.
/// @pre @p document was read whole (its @c whole_cut is set and holds a
/// place for every event); throws std::invalid_argument otherwise.
QByteArray render_whole_cut_edl(const EdlDocument& document, const DecisionSource& decide,
                                WholeCutCount* count = nullptr);

/// @brief The same, decided by decide_export of the document.
QByteArray render_whole_cut_edl(const EdlDocument& document, const MatchTables& tables,
                                const ExportOptions& options, WholeCutCount* count = nullptr);

/// @brief What render_whole_cut_edl would write, counted without writing.
WholeCutCount count_whole_cut_export(const EdlDocument& document, const MatchTables& tables,
                                     const ExportOptions& options);

/// @brief Hands the bytes of the whole-cut EDL to @p sink a buffer at a
/// time, so that the whole output is never held; says what was written.
WholeCutCount write_whole_cut_edl(ByteSink& sink, const EdlDocument& document, const MatchTables& tables,
                                  const ExportOptions& options);

/// @brief Writes the whole-cut EDL to @p output_path atomically
/// (write_file_atomically), so a failure at any step leaves what was there
/// before. Throws KestrinError naming the file, with the system's reason.
WholeCutCount write_whole_cut_edl(const QString& output_path, const EdlDocument& document,
                                  const MatchTables& tables, const ExportOptions& options);

} // namespace kestrin
