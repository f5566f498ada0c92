#pragma once

#include "common/text_form.h"

#include <QString>

#include <cstddef>
#include <limits>
#include <vector>

namespace kestrin {

/// @brief Where one event of an EDL read whole stands in the text it was
/// read from, so that the in-place writer can change its reel and its clip
/// name there and nothing else. Offsets count UTF-16 code units from the
/// start of the text; lines count from 0.
struct WholeCutPlace {
    static constexpr std::size_t NO_LINE = std::numeric_limits<std::size_t>::max();

    std::size_t line = 0;       ///< the event line
    qsizetype reel_begin = 0;   ///< the reel, as read
    qsizetype reel_size = 0;
    /// The whitespace between the reel and the next field (at least one
    /// character): the room a longer reel takes before the fields move.
    qsizetype gap_size = 0;
    /// The reel is "AX": file-based media, found by name; the reel stays.
    bool ax_reel = false;
    /// The reel is that of the clip the name comment names: the reel of the
    /// first event line that takes the comment, which other lines of the
    /// edit may share (a picture and its sync sound). A line of the edit on
    /// another reel (music under the picture's comment) is another clip's,
    /// and keeps its reel when the named clip is updated.
    bool reel_of_clip = true;
    std::size_t name_line = NO_LINE; ///< the line of the event's name comment
    qsizetype name_begin = -1;       ///< the clip name in it; -1 when there is none
    qsizetype name_size = 0;

    bool has_name_comment() const noexcept { return name_begin >= 0; }

    bool operator==(const WholeCutPlace&) const = default;
};

/// @brief An event's reel written once more, as a field of another line of
/// its edit: the reel of an "M2" motion effect ("M2", the reel, the speed,
/// the timecode where it starts). When the event's reel changes, this one
/// changes with it, so that the effect names a reel the cut still has.
struct ReelField {
    std::size_t event = 0;  ///< the event whose reel it names
    std::size_t line = 0;   ///< the line it stands on
    qsizetype begin = 0;    ///< the reel, as read (the event's reel)
    qsizetype size = 0;
    qsizetype gap_size = 0; ///< the whitespace after it (at least one character)

    bool operator==(const ReelField&) const = default;
};

/// @brief An EDL read whole: its text and where its events stand in it.
struct WholeCutLayout {
    /// The decoded text, line ends LF; the writer copies it line for line.
    QString text;
    /// How the file was written (encoding, byte-order mark, line ends), which
    /// the writer writes again.
    TextForm form{};
    /// The lines of the header (the leading TITLE: and FCM: lines with the
    /// blank lines among them); the marker line follows them.
    std::size_t header_lines = 0;
    qsizetype marker_offset = 0; ///< where the marker line goes in the text
    /// The marker line already follows the header (a file this program
    /// wrote): it is not written twice.
    bool has_marker = false;
    std::vector<WholeCutPlace> places; ///< one per event, in event order
    /// The reels of events named again on other lines of their edits, in
    /// event order (for one event, in line order).
    std::vector<ReelField> reel_fields{};
    /// The lines of the event-like lines that were not read (those counted
    /// in the document's passed_over), in text order, so that a list of the
    /// cut can show them where they stand.
    std::vector<std::size_t> passed_over_lines{};
};

} // namespace kestrin
