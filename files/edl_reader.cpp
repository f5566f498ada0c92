#include "files/edl_reader.h"

#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "files/passed_over_lines.h"
#include "files/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kestrin {

namespace {

const QRegularExpression& _title_pattern()
{
    static const QRegularExpression pattern = compile_pattern(u"TITLE:\\s*(.+)");
    return pattern;
}

const QRegularExpression& _fcm_pattern()
{
    static const QRegularExpression pattern = compile_pattern(u"FCM:\\s*(.+)");
    return pattern;
}

/// The title and the frame-count mode are searched in the whole text, not
/// line by line: an empty "TITLE:" line takes the next line that holds
/// anything, and a comment "* TITLE: x" counts as well.
///
/// The expression would check the whole text for valid UTF-16 on every
/// search; it is handed only the stretch its match can cover. A match can
/// only begin at the first occurrence of the @p label: from there it runs
/// over whitespace (line feeds included) and then to the next line feed.
/// Should the whitespace run on to the end of the text, no later occurrence
/// exists either.
QString _header_value(const QRegularExpression& pattern, QStringView label, QStringView text, const QString& fallback)
{
    const qsizetype begin = text.indexOf(label);
    if (begin < 0)
        return fallback;
    qsizetype end = begin + label.size();
    while (end < text.size() && is_whitespace(text[end]))
        ++end;
    end = text.indexOf(u'\n', end);
    if (end < 0)
        end = text.size();
    const QStringView stretch = text.sliced(begin, end - begin);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QRegularExpressionMatch match = pattern.matchView(stretch);
#else
    const QRegularExpressionMatch match = pattern.match(stretch);
#endif
    if (!match.hasMatch())
        return fallback;
    return trimmed(match.capturedView(1));
}

inline bool _is_line_boundary(char16_t c) noexcept
{
    if (c >= 0x20)
        return c >= 0x85 && (c == 0x85 || c == 0x2028 || c == 0x2029);
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E;
}

// Four UTF-16 code units at a time in a 64-bit word. Each lane's high bit
// is tested after adding to its low fifteen bits, so no carry crosses lanes.
constexpr std::uint64_t LOW_BITS = 0x7FFF7FFF7FFF7FFFULL;
constexpr std::uint64_t HIGH_BITS = 0x8000800080008000ULL;

inline std::uint64_t _load4(const char16_t* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

/// Whether any of four code units is below U+0020 or from U+0085 on, where
/// every line boundary lies.
inline bool _may_hold_boundary(std::uint64_t word) noexcept
{
    const std::uint64_t low = word & LOW_BITS;
    const std::uint64_t from_85 = (low + 0x7F7B7F7B7F7B7F7BULL) | word;
    const std::uint64_t from_20 = (low + 0x7FE07FE07FE07FE0ULL) | word;
    return ((from_85 | ~from_20) & HIGH_BITS) != 0;
}

/// How many of four code units are @p c (below U+8000).
inline int _count_in4(std::uint64_t word, std::uint64_t lanes_of_c) noexcept
{
    const std::uint64_t x = word ^ lanes_of_c;
    const std::uint64_t nonzero = ((x & LOW_BITS) + LOW_BITS) | x;
    // One bit per matching lane, summed into the top lane by a multiply.
    const std::uint64_t ones = (~nonzero & HIGH_BITS) >> 15;
    return int((ones * 0x0001000100010001ULL) >> 48);
}

/// Walks the lines of a text, cut at LF, VT, FF, U+001C..U+001E, U+0085,
/// U+2028 and U+2029. A boundary at the very end makes no empty last line.
class LineCursor {
public:
    explicit LineCursor(QStringView text) noexcept : text_(text) { _find_end(); }

    bool at_end() const noexcept { return begin_ >= text_.size(); }
    QStringView line() const noexcept { return text_.sliced(begin_, end_ - begin_); }

    void advance() noexcept
    {
        begin_ = end_ + 1;
        _find_end();
    }

private:
    void _find_end() noexcept
    {
        const char16_t* data = text_.utf16();
        const qsizetype size = text_.size();
        qsizetype i = begin_;
        for (;;) {
            // Most text is printable ASCII: pass it four code units at a time.
            while (size - i >= 4 && !_may_hold_boundary(_load4(data + i)))
                i += 4;
            if (i >= size || _is_line_boundary(data[i]))
                break;
            ++i;
        }
        end_ = i;
    }

    QStringView text_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
};

/// "0 R  00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00" and a line end.
constexpr qsizetype MIN_EVENT_LINE_SIZE = 53;

/// At least as many as the text can hold events. Growing the list would
/// move it again and again, and a large list asks for fresh memory each
/// time; this bound is close: every event line holds twelve colons (three
/// in each timecode) and at least 53 characters with its line end.
std::size_t _event_count_bound(QStringView text) noexcept
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    qsizetype colons = 0;
    qsizetype i = 0;
    for (; size - i >= 4; i += 4)
        colons += _count_in4(_load4(data + i), 0x003A003A003A003AULL);
    for (; i < size; ++i)
        colons += data[i] == u':';
    return std::size_t(std::min(colons / 12, text.size() / MIN_EVENT_LINE_SIZE + 1));
}

/// Whether a trimmed line that matches the event pattern is an event. The
/// loop passes over empty lines, lines beginning with "TITLE:", "FCM:" or
/// "*", and lines beginning with digits, whitespace and "AX"; a trimmed
/// line that matches the event pattern begins with its digits, so of these
/// rules only the last can apply to it, and it holds exactly when the reel
/// (the run after the digits and the whitespace) begins with "AX".
inline bool _is_event(const EventLineMatch& match) noexcept { return !match.reel.startsWith(u"AX"); }

/// The short codes are nearly always these; literals cost no allocation.
QString _code_text(QStringView code, const QString& fallback)
{
    if (code.isEmpty())
        return fallback;
    if (code.size() == 1) {
        switch (code.front().unicode()) {
        case u'V':
            return QStringLiteral("V");
        case u'A':
            return QStringLiteral("A");
        case u'C':
            return QStringLiteral("C");
        default:
            break;
        }
    }
    return code.toString();
}

/// @p previous: the event before, if any. In a cut the record side runs on
/// without gaps, so an event's record in is mostly the record out before
/// it: the text is then shared, not allocated again.
void _fill_clip(EdlClip& clip, const EventLineMatch& match, const EdlClip* previous)
{
    clip.event = match.event.toString();
    clip.reel = match.reel.toString();
    clip.tracks = _code_text(match.tracks, QStringLiteral("V"));
    clip.transition = _code_text(match.transition, QStringLiteral("C"));
    clip.src_in = match.src_in.toString();
    clip.src_out = match.src_out.toString();
    clip.rec_in = previous && previous->rec_out == match.rec_in ? previous->rec_out : match.rec_in.toString();
    clip.rec_out = match.rec_out.toString();
    clip.clip_name = clip.reel; // shared, not copied
}

/// The comment's text, trimmed, then without its trailing dots (and only
/// the dots: a space in front of them stays).
QString _clip_name(QStringView comment_text)
{
    QStringView name = trimmed_view(comment_text);
    while (!name.isEmpty() && name.back() == u'.')
        name.chop(1);
    return name.toString();
}

} // namespace

EdlDocument parse_edl_text(QStringView text)
{
    EdlDocument document;
    document.title = _header_value(_title_pattern(), u"TITLE:", text, QStringLiteral("Untitled"));
    document.fcm = _header_value(_fcm_pattern(), u"FCM:", text, QStringLiteral("NON-DROP FRAME"));

    document.events.reserve(_event_count_bound(text));

    LineCursor lines(text);
    EventLineMatch match;
    // True when the look-ahead stopped at the current line because it is an
    // event line: @c match already holds its groups.
    bool matched_ahead = false;
    while (!lines.at_end()) {
        const QStringView line = trimmed_view(lines.line());
        const bool matched = std::exchange(matched_ahead, false) || match_event_line(line, &match);
        if (!matched || !_is_event(match)) {
            document.passed_over.add(classify_passed_over_line(line));
            lines.advance();
            continue;
        }

        // Built in place: the list's room is reserved, and nothing else is
        // appended before the look-ahead ends.
        EdlClip& clip = document.events.emplace_back();
        _fill_clip(clip, match, document.events.size() > 1 ? &document.events[document.events.size() - 2] : nullptr);
        // Look ahead for the event's name comment. The next event line ends
        // the search; anything else that is no name comment is passed by.
        lines.advance();
        while (!lines.at_end()) {
            const QStringView next = trimmed_view(lines.line());
            if (match_event_line(next, &match)) {
                matched_ahead = true;
                break;
            }
            // Passed by here, so the loop never sees it: counted now.
            document.passed_over.add(classify_passed_over_line(next));
            QStringView name;
            if (find_clip_name_comment(next, &name)) {
                clip.clip_name = _clip_name(name);
                // The comment line is no event line: the loop would pass it over.
                lines.advance();
                break;
            }
            lines.advance();
        }
    }
    return document;
}

EdlDocument parse_edl_header(QStringView text)
{
    EdlDocument document;
    document.title = _header_value(_title_pattern(), u"TITLE:", text, QStringLiteral("Untitled"));
    document.fcm = _header_value(_fcm_pattern(), u"FCM:", text, QStringLiteral("NON-DROP FRAME"));
    return document;
}

EdlDocument parse_edl_file(const QString& file_path)
{
    return parse_edl_text(read_text_file(file_path));
}

} // namespace kestrin
