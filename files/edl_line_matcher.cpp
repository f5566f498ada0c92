#include "files/edl_line_matcher.h"

#include "common/text_rules.h"
#include "files/line_scan.h"

namespace kestrin {

using namespace line_scan;

namespace {

/// \d{2}:\d{2}:\d{2}:\d{2} at @p i: its end, or -1.
qsizetype _timecode_end(QStringView s, qsizetype i) noexcept
{
    // Nearly every timecode is written in ASCII digits: eleven code units.
    if (s.size() - i >= 11) {
        const char16_t* p = s.utf16() + i;
        if (is_ascii_digit(p[0]) && is_ascii_digit(p[1]) && p[2] == u':' && is_ascii_digit(p[3])
            && is_ascii_digit(p[4]) && p[5] == u':' && is_ascii_digit(p[6]) && is_ascii_digit(p[7])
            && p[8] == u':' && is_ascii_digit(p[9]) && is_ascii_digit(p[10]))
            return i + 11;
    }
    for (int pair = 0; pair < 4; ++pair) {
        if (pair > 0) {
            if (i >= s.size() || s[i] != u':')
                return -1;
            ++i;
        }
        for (int digit = 0; digit < 2; ++digit) {
            i = digit_end(s, i);
            if (i < 0)
                return -1;
        }
    }
    return i;
}

inline bool _is_track_letter(QChar c) noexcept { return c == u'V' || c == u'A' || c == u'C'; }

bool _all_capitals(QStringView word) noexcept
{
    for (QChar c : word)
        if (!is_capital(c))
            return false;
    return true;
}

/// The length of the longest prefix of @p word made of V, A and C.
qsizetype _track_prefix(QStringView word) noexcept
{
    qsizetype i = 0;
    while (i < word.size() && _is_track_letter(word[i]))
        ++i;
    return i;
}

} // namespace

bool match_event_line(QStringView s, EventLineMatch* match) noexcept
{
    const qsizetype n = s.size();
    // (\d+)\s+ : the whole leading digit run, since \s+ must follow it.
    const qsizetype event_begin = skip_whitespace(s, 0);
    qsizetype i = skip_digits(s, event_begin);
    if (i == event_begin)
        return false;
    const qsizetype event_end = i;
    qsizetype next = skip_whitespace(s, i);
    if (next == i || next == n)
        return false;

    // (\S+)\s+ : the whole run up to the next whitespace.
    const qsizetype reel_begin = next;
    const qsizetype reel_end = skip_non_whitespace(s, reel_begin);
    i = skip_whitespace(s, reel_end);
    const qsizetype first_gap = i - reel_end;
    if (first_gap == 0)
        return false;

    // Between the reel and the first timecode, the optional track and
    // transition codes can only be words of capitals, at most two of them:
    // the first word that begins with anything else must be the first
    // timecode.
    QStringView words[2];
    int word_count = 0;
    while (i < n && !is_digit(code_point_at(s, i).value)) {
        if (word_count == 2)
            return false;
        const qsizetype word_end = skip_non_whitespace(s, i);
        const QStringView word = s.sliced(i, word_end - i);
        if (!_all_capitals(word))
            return false;
        next = skip_whitespace(s, word_end);
        if (next == word_end)
            return false;
        words[word_count++] = word;
        i = next;
    }
    if (i == n)
        return false;

    // How a backtracking engine shares the words between ([VAC]+)? and
    // ([A-Z]+)?, given that each \s+ needs at least one character.
    QStringView tracks;
    QStringView transition;
    if (word_count == 0) {
        if (first_gap < 2) // "\s+" and "\s+" around two empty groups
            return false;
    } else if (word_count == 1) {
        const qsizetype prefix = _track_prefix(words[0]);
        if (prefix == words[0].size()) {
            tracks = words[0];
        } else if (prefix > 0) {
            tracks = words[0].first(prefix); // "\s*" between the groups may be empty
            transition = words[0].sliced(prefix);
        } else {
            transition = words[0];
        }
    } else {
        if (_track_prefix(words[0]) != words[0].size())
            return false;
        tracks = words[0];
        transition = words[1];
    }

    // Four timecodes with whitespace between; whatever follows the fourth
    // is not looked at.
    QStringView timecodes[4];
    for (int k = 0; k < 4; ++k) {
        const qsizetype end = _timecode_end(s, i);
        if (end < 0)
            return false;
        timecodes[k] = s.sliced(i, end - i);
        if (k < 3) {
            next = skip_whitespace(s, end);
            if (next == end)
                return false;
            i = next;
        }
    }

    match->event = s.sliced(event_begin, event_end - event_begin);
    match->reel = s.sliced(reel_begin, reel_end - reel_begin);
    match->tracks = tracks;
    match->transition = transition;
    match->src_in = timecodes[0];
    match->src_out = timecodes[1];
    match->rec_in = timecodes[2];
    match->rec_out = timecodes[3];
    return true;
}

bool is_ax_event_line(QStringView s) noexcept
{
    const qsizetype digits_end = skip_digits(s, 0);
    if (digits_end == 0)
        return false;
    const qsizetype reel_begin = skip_whitespace(s, digits_end);
    if (reel_begin == digits_end)
        return false;
    return s.sliced(reel_begin).startsWith(u"AX");
}

bool find_named_clip_comment(QStringView s, QLatin1StringView first_word, QStringView* name) noexcept
{
    const qsizetype n = s.size();
    // A failed try stops at a character that is no whitespace, letter of the
    // words or colon, so the tries never overlap: the search is linear.
    for (qsizetype star = s.indexOf(u'*'); star >= 0; star = s.indexOf(u'*', star + 1)) {
        qsizetype i = skip_whitespace(s, star + 1);
        i = caseless_word_end(s, i, first_word);
        if (i < 0)
            continue;
        qsizetype next = skip_whitespace(s, i);
        if (next == i)
            continue;
        i = caseless_word_end(s, next, QLatin1StringView("clip"));
        if (i < 0)
            continue;
        next = skip_whitespace(s, i);
        if (next == i)
            continue;
        const qsizetype colon_end = caseless_word_end(s, next, QLatin1StringView("name:"));
        if (colon_end < 0)
            continue;
        const qsizetype value_begin = skip_whitespace(s, colon_end);
        if (value_begin < n) {
            *name = s.sliced(value_begin); // "(.+)" runs to the end of the line
            return true;
        }
        if (colon_end < n) {
            // Only whitespace follows: "\s*" gives back its last character
            // so that "(.+)" can take it.
            *name = s.sliced(n - 1);
            return true;
        }
    }
    return false;
}

bool find_clip_name_comment(QStringView s, QStringView* name) noexcept
{
    return find_named_clip_comment(s, QLatin1StringView("from"), name);
}

QStringView comment_clip_name(QStringView comment_text) noexcept
{
    QStringView name = trimmed_view(comment_text);
    while (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

} // namespace kestrin
