#pragma once

// Which lines the EDL reader passes over that look like events, and why.
// The reader reads only the narrow form of an event line; an editor who
// finds a dissolve or a file-based clip missing from the conform must be
// told how many such lines there were.
//
// An event-like line is a line that, trimmed, begins with an event number
// (one or more decimal digits) followed by whitespace, and of whose fields
// (runs of characters without whitespace) after the event number at least
// one begins with a timecode: two digits, then three times a colon or a
// semicolon followed by two digits. The field after the event number is the
// reel; the code fields are those after the reel and before the first later
// field that begins with a timecode.
//
// The cause of a passed-over event-like line is the first of these that
// applies:
//   1. AX reel: the reel begins with "AX" (the reader's own rule).
//   2. Transition with a duration: there are two or three code fields, the
//      last made of decimal digits (the duration) and the one before it not
//      ("V D 030", "V W001 010", "NONE K 000", "V 008").
//   3. Other track code: the first code field is not made of the letters
//      V, A and C alone ("A2 C", "A10 C", "AA/V C", "B K B", "NONE C"),
//      unless it is the only code field and made of capital letters, which
//      the reader takes for a transition code, or it holds a lower-case
//      letter ("v C", "a2 C"), which makes it no track code at all.
//   4. Drop-frame: a field that begins with a timecode writes it with a
//      semicolon ("00:00:10;00").
//   5. Anything else (frame numbers in place of source timecodes, a single
//      space between the reel and the first timecode, lower-case codes, ...).

#include "records/passed_over_lines.h"

#include <QStringView>

namespace kestrin {

/// @brief The cause under which a line that the reader did not read as an
/// event is counted, or PassOverCause::none when @p trimmed_line is not
/// event-like. Call it only for lines that are not read as events.
PassOverCause classify_passed_over_line(QStringView trimmed_line) noexcept;

/// @brief The kind under which a line that is no event line is counted as
/// left out of the list the default reading writes: "M2" and whitespace a
/// motion effect, "AUD" and whitespace audio channels, "LOC:" (after a "*"
/// or not) a locator, "ASC_SOP" or "ASC_SAT" after a "*" a colour decision,
/// any other line beginning with "*" a comment, and any other line with
/// anything in it other. Empty lines, the "TITLE:" and "FCM:" lines (the
/// header, and frame-count modes, which the writer carries) and the marker
/// of a generated EDL lose nothing: LeftOutKind::none. Call it only for
/// lines that classify_passed_over_line calls none, and not for the name
/// comments the reader takes.
LeftOutKind classify_left_out_line(QStringView trimmed_line) noexcept;

} // namespace kestrin
