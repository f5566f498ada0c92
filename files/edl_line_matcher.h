#pragma once

// Hand-written matchers for the three line patterns of the EDL reader. A
// regular-expression engine costs more than everything else in a read of a
// large list together; these walk each line once and give exactly what the
// patterns give (a test compares them with the regular expressions on a
// large set of generated lines):
//   event line    ^\s*(\d+)\s+(\S+)\s+([VAC]+)?\s*([A-Z]+)?\s+(TC)\s+(TC)\s+(TC)\s+(TC)
//                 with TC = \d{2}:\d{2}:\d{2}:\d{2}, matched at the start
//   "AX" event    ^\d+\s+AX
//   name comment  \*\s*FROM\s+CLIP\s+NAME:\s*(.+), searched, ignoring case
// with \s our whitespace set, \d a decimal digit as is_digit says (the
// engine's category Nd) and "." any character but LF.

#include <QLatin1StringView>
#include <QStringView>

namespace kestrin {

/// @brief The groups of an event line, as views into the matched line.
/// @c tracks and @c transition are empty when their group took no part.
struct EventLineMatch {
    QStringView event;
    QStringView reel;
    QStringView tracks;
    QStringView transition;
    QStringView src_in;
    QStringView src_out;
    QStringView rec_in;
    QStringView rec_out;
};

/// @brief Matches the event line pattern at the start of @p line; fills
/// @p match only when it matches.
bool match_event_line(QStringView line, EventLineMatch* match) noexcept;

/// @brief True when @p line begins with digits, whitespace and "AX".
bool is_ax_event_line(QStringView line) noexcept;

/// @brief Searches @p line (which holds no LF) for the leftmost name
/// comment; sets @p name to its group 1, untrimmed.
bool find_clip_name_comment(QStringView line, QStringView* name) noexcept;

/// @brief The same search for the comment whose first word is
/// @p first_word (lower case: "from", "to", "key") in place of FROM.
bool find_named_clip_comment(QStringView line, QLatin1StringView first_word, QStringView* name) noexcept;

/// @brief The clip name that a name comment's text (group 1 of the search
/// above) gives, in both readings: trimmed, then without its trailing dots
/// (only the dots: a space in front of them stays). A view into the text.
QStringView comment_clip_name(QStringView comment_text) noexcept;

/// @brief The fewest code units that an event line takes with its line
/// end, in either reading: "0 R 0 0 0:00:00:00 0:00:00:00" (the whole cut
/// reads source frame counts and hours of one digit) and a line end. A
/// text of n code units (or bytes) holds at most n / MIN_EVENT_LINE_SIZE + 1
/// event lines.
inline constexpr qsizetype MIN_EVENT_LINE_SIZE = 30;

} // namespace kestrin
