#pragma once

#include "records/passed_over_lines.h"
#include "records/timecode.h"

#include <QString>

#include <memory>
#include <vector>

namespace kestrin {

struct WholeCutLayout;

/// @brief One event of an input EDL, every field as text exactly as read.
/// The four timecodes are texts too, held in a small fixed form (Timecode).
struct EdlClip {
    QString event;      ///< event number as written ("001")
    QString reel;       ///< source reel, never empty
    QString tracks;     ///< "V" when the line has none
    QString transition; ///< "C" when the line has none
    Timecode src_in;
    Timecode src_out;
    Timecode rec_in;
    Timecode rec_out;
    QString clip_name;  ///< from the FROM CLIP NAME comment, else a copy of reel

    bool operator==(const EdlClip&) const = default;
};

/// @brief What an EDL read gives: title, frame-count mode, events in order.
/// An event's position in @c events is its event index.
struct EdlDocument {
    QString title = QStringLiteral("Untitled");
    QString fcm = QStringLiteral("NON-DROP FRAME");
    std::vector<EdlClip> events;
    /// Event-like lines that were not read as events, by cause.
    PassedOverLines passed_over{};
    /// Read the default way: the other lines the written list leaves out,
    /// by kind. (Read whole, every line is kept: none.)
    LeftOutLines left_out{};
    /// Where the frame-count mode changes within the list: from the event
    /// at @c first on, the events were read under @c mode ("FCM:" lines
    /// among the events). Before the first change, the events are under
    /// @c fcm. Only real changes are listed, in event order.
    struct FcmChange {
        std::size_t first = 0;
        QString mode;

        bool operator==(const FcmChange&) const = default;
    };
    std::vector<FcmChange> fcm_changes{};
    /// Set when the EDL was read whole (every event line, to be updated in
    /// place): the text and where each event stands in it. Null for the
    /// default reading. (The initialisers let a brace list that names the
    /// members before them alone leave them out without a warning.)
    std::shared_ptr<const WholeCutLayout> whole_cut{};
    /// Read the default way: the event lines it passed over, as the whole
    /// cut reads them (with the clip names their comments give them, and
    /// their places), so that what the whole cut would update among them
    /// can be told without reading the file again. A document read whole
    /// whose layout keeps no text: it is decided, never written. Null when
    /// there are none, and for a document read whole.
    std::shared_ptr<const EdlDocument> passed_over_read_whole{};
};

} // namespace kestrin
