#include "files/edl_reader.h"

#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "files/text_file.h"

namespace kestrin {

// The reader itself walks lines with the hand-written matcher of
// edl_line_matcher.h; this expression is its reference.
const QRegularExpression EVENT_PATTERN = compile_pattern(
    u"^\\s*(\\d+)\\s+(\\S+)\\s+([VAC]+)?\\s*([A-Z]+)?\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+"
    u"(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})");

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
QString _header_value(const QRegularExpression& pattern, QStringView text, const QString& fallback)
{
    const QRegularExpressionMatch match = pattern.match(text);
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
        while (i < size && !_is_line_boundary(data[i]))
            ++i;
        end_ = i;
    }

    QStringView text_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
};

/// Lines the loop passes over before it tries the event pattern.
bool _passed_over(QStringView line) noexcept
{
    return line.isEmpty() || line.startsWith(u"TITLE:") || line.startsWith(u"FCM:") || line.startsWith(u'*')
        || is_ax_event_line(line);
}

/// The short codes are nearly always these; literals cost no allocation.
QString _code_text(QStringView code, const QString& fallback)
{
    if (code.isEmpty())
        return fallback;
    if (code == u"V")
        return QStringLiteral("V");
    if (code == u"A")
        return QStringLiteral("A");
    if (code == u"C")
        return QStringLiteral("C");
    return code.toString();
}

EdlClip _make_clip(const EventLineMatch& match)
{
    EdlClip clip;
    clip.event = match.event.toString();
    clip.reel = match.reel.toString();
    clip.tracks = _code_text(match.tracks, QStringLiteral("V"));
    clip.transition = _code_text(match.transition, QStringLiteral("C"));
    clip.src_in = match.src_in.toString();
    clip.src_out = match.src_out.toString();
    clip.rec_in = match.rec_in.toString();
    clip.rec_out = match.rec_out.toString();
    clip.clip_name = clip.reel; // shared, not copied
    return clip;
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
    document.title = _header_value(_title_pattern(), text, QStringLiteral("Untitled"));
    document.fcm = _header_value(_fcm_pattern(), text, QStringLiteral("NON-DROP FRAME"));

    LineCursor lines(text);
    EventLineMatch match;
    // True when the look-ahead stopped at the current line because it is an
    // event line: @c match already holds its groups.
    bool matched_ahead = false;
    while (!lines.at_end()) {
        const QStringView line = trimmed_view(lines.line());
        if (matched_ahead) {
            matched_ahead = false;
            // An event line is never empty, a title, a mode or a comment;
            // of the lines passed over it can only be an "AX" event.
            if (is_ax_event_line(line)) {
                lines.advance();
                continue;
            }
        } else if (_passed_over(line) || !match_event_line(line, &match)) {
            lines.advance();
            continue;
        }

        EdlClip clip = _make_clip(match);
        // Look ahead for the event's name comment. The next event line ends
        // the search; anything else that is no name comment is passed by.
        lines.advance();
        while (!lines.at_end()) {
            const QStringView next = trimmed_view(lines.line());
            if (match_event_line(next, &match)) {
                matched_ahead = true;
                break;
            }
            QStringView name;
            if (find_clip_name_comment(next, &name)) {
                clip.clip_name = _clip_name(name);
                // The comment line is no event line: the loop would pass it over.
                lines.advance();
                break;
            }
            lines.advance();
        }
        document.events.push_back(std::move(clip));
    }
    return document;
}

EdlDocument parse_edl_file(const QString& file_path)
{
    return parse_edl_text(read_text_file(file_path));
}

} // namespace kestrin
