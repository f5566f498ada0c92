#include "files/passed_over_lines.h"

#include "common/text_rules.h"
#include "files/line_scan.h"

namespace kestrin {

using namespace line_scan;

namespace {

/// Whether @p field begins with two digits and three times a colon or a
/// semicolon followed by two digits; @p semicolon tells whether it used one.
bool _begins_with_timecode(QStringView field, bool& semicolon) noexcept
{
    semicolon = false;
    return loose_timecode_end(field, 0, &semicolon) >= 0;
}

bool _is_number(QStringView field) noexcept { return !field.isEmpty() && skip_digits(field, 0) == field.size(); }

bool _is_track_code(QStringView field) noexcept
{
    for (const QChar c : field)
        if (c != u'V' && c != u'A' && c != u'C')
            return false;
    return true;
}

bool _has_lower_case(QStringView field) noexcept
{
    for (const QChar c : field)
        if (c >= u'a' && c <= u'z')
            return true;
    return false;
}

bool _is_capitals(QStringView field) noexcept
{
    for (const QChar c : field)
        if (c < u'A' || c > u'Z')
            return false;
    return true;
}

} // namespace

PassOverCause classify_passed_over_line(QStringView s) noexcept
{
    const qsizetype size = s.size();
    qsizetype i = skip_digits(s, 0);
    if (i == 0 || i == size || !is_whitespace(s[i]))
        return PassOverCause::none;

    // The fields after the event number: the reel, then the code fields up
    // to the first timecode, then the rest. Of the code fields only the
    // first, the last two and their number matter.
    bool have_reel = false;
    QStringView reel;
    QStringView first_code;
    QStringView last_code;
    QStringView code_before_last;
    qsizetype code_count = 0;
    bool codes_done = false;
    bool timecode = false;
    bool semicolon = false;
    for (;;) {
        while (i < size && is_whitespace(s[i]))
            ++i;
        if (i == size)
            break;
        const qsizetype begin = i;
        while (i < size && !is_whitespace(s[i]))
            ++i;
        const QStringView field = s.sliced(begin, i - begin);
        bool with_semicolon = false;
        const bool begins_with_timecode = _begins_with_timecode(field, with_semicolon);
        timecode = timecode || begins_with_timecode;
        semicolon = semicolon || (begins_with_timecode && with_semicolon);
        if (!have_reel) {
            have_reel = true;
            reel = field;
        } else if (!codes_done) {
            if (begins_with_timecode) {
                codes_done = true;
            } else {
                if (code_count++ == 0)
                    first_code = field;
                code_before_last = last_code;
                last_code = field;
            }
        }
    }

    if (!timecode)
        return PassOverCause::none;
    if (reel.startsWith(u"AX"))
        return PassOverCause::ax_reel;
    if ((code_count == 2 || code_count == 3) && _is_number(last_code) && !_is_number(code_before_last))
        return PassOverCause::transition;
    // A lone code field of capitals is read as a transition code; a code in
    // lower case ("v") names no other track: it is a form of its own.
    if (code_count > 0 && !_is_track_code(first_code) && !(code_count == 1 && _is_capitals(first_code))
        && !_has_lower_case(first_code))
        return PassOverCause::other_track;
    if (semicolon)
        return PassOverCause::drop_frame;
    return PassOverCause::other;
}

} // namespace kestrin
