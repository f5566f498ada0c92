#pragma once

// Reading an EDL whole, for a conform that keeps every line and updates the
// versions in place. Where the default reading takes the narrow event line
// of the conform rules and passes the rest over, this one takes every event
// line of CMX 3600: any track code (V, A, A2 … A99, AA, B, AA/V, NONE), a
// transition with its duration (D 030, W001 024, K B, K 000), timecodes
// written with ":" or ";", reels of any length, "AX" reels; and the forms
// that other systems write: codes in lower case, an hour of one digit, a
// source in and out given as frame counts. Each event
// remembers where it stands in the text, so that the in-place writer
// (files/edl_in_place_writer.h) can change its reel and clip name there.

#include "common/text_form.h"
#include "records/edl_document.h"
#include "records/whole_cut_layout.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

namespace kestrin {

/// @brief The fields of one event line as the whole reading takes them, as
/// views into the line. @c tracks, @c transition and @c duration are empty
/// when the line has none.
struct WholeCutLineMatch {
    QStringView event;
    QStringView reel;
    QStringView tracks;
    QStringView transition; ///< "D", "W001", "K", or two codes as written ("K B")
    QStringView duration;   ///< the digits of a transition's duration
    QStringView src_in;
    QStringView src_out;
    QStringView rec_in;
    QStringView rec_out;
    qsizetype gap_size = 0; ///< the whitespace right after the reel
};

/// @brief Matches an event line at the start of @p line: an event number
/// (digits), a reel (no whitespace), at most four codes (track, transition
/// and its second part, each an ASCII letter of either case followed by
/// letters, digits or "/"; then the duration, digits), and four timecodes
/// of four pairs of digits joined by ":" or ";" (the hour may be one
/// digit), all separated by whitespace. In place of the first two
/// timecodes the source in and out may be frame counts (digits), and then
/// the record in and out are the last fields looked at. Whatever follows
/// the fourth timecode is not looked at. Fills @p match only when it matches.
bool match_whole_cut_event_line(QStringView line, WholeCutLineMatch* match) noexcept;

/// @brief The three name comments an event line can take its clip name from.
enum class NameComment {
    from, ///< "* FROM CLIP NAME:" — a cut, and the outgoing side of a transition
    to,   ///< "* TO CLIP NAME:" — the incoming side of a transition
    key,  ///< "* KEY CLIP NAME:" — the incoming side of a key, when it has no TO
};

/// @brief Searches @p line (which holds no LF) for the leftmost comment of
/// @p kind, "\*\s*WORD\s+CLIP\s+NAME:\s*(.+)" ignoring case, as the default
/// reading searches for its name comment; sets @p name to group 1, untrimmed.
bool find_name_comment(QStringView line, NameComment kind, QStringView* name) noexcept;

/// @brief Reads decoded EDL text (LF line ends) whole. Never fails.
///
/// - Lines are cut at LF alone, and each is trimmed before it is looked at.
/// - Every line that match_whole_cut_event_line takes is an event, in the
///   order of the text.
/// - The event lines of one number that follow each other with no name
///   comment between them form one edit (a transition's outgoing and
///   incoming sides, a key's background and foreground); the lines after
///   the edit up to the next event line are its comments. A line with a
///   duration (the incoming side) takes its clip name from the first
///   "* TO CLIP NAME:" among them (a key's, from "* KEY CLIP NAME:" when it
///   has no TO comment); every other line from the first
///   "* FROM CLIP NAME:". A line holding more than one of these is the
///   leftmost. The name is trimmed and stripped of trailing dots, as in the
///   default reading.
/// - An event with no such comment takes its reel as clip name, as in the
///   default reading, except on an "AX" reel, which names no clip: its clip
///   name is empty, so that it is never matched.
/// - A line of the same edit whose reel is not that of the first line
///   taking its name comment is another clip's: its reel is never updated
///   (WholeCutPlace::reel_of_clip).
/// - An "M2" line among an edit's comments, in the CMX layout ("M2", a reel,
///   a speed such as 050.0, a timecode, each a field of its own; no "*" in
///   the line), names the reel of the first line of the edit on that reel:
///   the layout's @c reel_fields say where, for the writer to update it
///   with that line's reel. An "M2" line on a reel no line of its edit has
///   names none.
/// - Title and frame-count mode are found as the default reading finds them.
/// - The event-like lines it does not take (classify_passed_over_line) are
///   counted in the document's @c passed_over, all under "other" (the forms
///   counted under the other causes are all read here), and their lines
///   listed in the layout's @c passed_over_lines.
/// The document's @c whole_cut holds @p text, @p form (how the file was
/// written, for the writer to write it so again) and where each event stands.
EdlDocument parse_whole_cut_edl_text(const QString& text, TextForm form = {});

/// @brief Reads, from EDL text handed over in pieces that end with a line
/// feed (all but the last, as the default reading takes a file), the event
/// lines that the default reading does not read, as the whole cut reads
/// them: each with the clip name that the comments of its edit give it, and
/// its place, whose flags say what its reel can take. So what the whole cut
/// would make of them can be decided without reading the file again. Only
/// the edits that hold such a line are kept, and read whole
/// (parse_whole_cut_edl_text) a run of them at a time: the events and
/// places come out as a reading of the whole text gives them.
class PassedOverWholeReader {
public:
    /// @brief Reads the next piece of the text. @p event_lines: where the
    /// lines that the default reading read as events begin in the piece
    /// (each the first character of its line that is no whitespace), in
    /// order. Such a line is an event line of the whole reading as well.
    void feed(QStringView piece, std::span<const char16_t* const> event_lines);

    /// @brief The lines, once every piece has been fed: a document read
    /// whole whose layout holds their places but no text (their offsets
    /// point into text not kept), since they are decided, never written.
    /// Null when there are none.
    std::shared_ptr<const EdlDocument> finish();

private:
    void _close_edit(QStringView rest_of_edit);
    void _read_run();

    // An "edit" here is the lines from an event line to the next event line
    // of another number: one edit of the whole reading, or a few.
    QString carried_; // the open edit's text from earlier pieces
    QString number_;  // the event number of the open edit's lines
    bool open_ = false;
    bool passed_ = false; // the open edit holds a line the default reading passes over
    std::vector<bool> taken_;      // by the default reading, per event line of the open edit
    QString run_;                  // edits holding such lines, in the order of the text
    QString run_number_;           // the event number of the run's last edit
    std::vector<bool> run_taken_;  // the same for the run
    static constexpr qsizetype RUN_SIZE = 1 << 16; // code units
    std::vector<EdlClip> events_;
    std::vector<WholeCutPlace> places_;
};

} // namespace kestrin
