#include "files/edl_reader.h"

#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "files/edl_whole_cut_reader.h"
#include "files/event_fields.h"
#include "files/line_kinds.h"
#include "files/line_scan.h"

#include <algorithm>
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

/// The value that @p pattern gives for @p stretch (a label, the whitespace
/// after it and the rest of that line), or @p fallback.
QString _header_value(const QRegularExpression& pattern, QStringView stretch, const QString& fallback)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QRegularExpressionMatch match = pattern.matchView(stretch);
#else
    const QRegularExpressionMatch match = pattern.match(stretch);
#endif
    if (!match.hasMatch())
        return fallback;
    return trimmed(match.capturedView(1));
}

} // namespace

/// The title and the frame-count mode are searched in the whole text, not
/// line by line: an empty "TITLE:" line takes the next line that holds
/// anything, and a comment "* TITLE: x" counts as well.
///
/// The expression would check the whole text for valid UTF-16 on every
/// search; it is handed only the stretch its match can cover. A match can
/// only begin at the first occurrence of the label: from there it runs over
/// whitespace (line feeds included) and then to the next line feed. Should
/// the whitespace run on to the end of the text, no later occurrence exists
/// either. The text comes in pieces that end at line feeds, so a label never
/// spans two pieces; the whitespace after it may.
class EdlParser::HeaderSearch {
public:
    HeaderSearch(const QRegularExpression& pattern, QStringView label, QString fallback)
        : pattern_(pattern), label_(label), value_(std::move(fallback))
    {
    }

    void feed(QStringView piece)
    {
        if (state_ == State::done)
            return;
        qsizetype begin = 0;
        qsizetype end = 0;
        if (state_ == State::looking) {
            begin = piece.indexOf(label_);
            if (begin < 0)
                return;
            end = begin + label_.size();
        }
        while (end < piece.size() && is_whitespace(piece[end]))
            ++end;
        if (end == piece.size()) {
            // The whitespace may run on into the next piece.
            stretch_ += piece.sliced(begin);
            state_ = State::skipping;
            return;
        }
        end = piece.indexOf(u'\n', end);
        if (end < 0)
            end = piece.size();
        stretch_ += piece.sliced(begin, end - begin);
        _decide();
    }

    /// The value, once the whole text has been fed.
    QString finish()
    {
        if (state_ == State::skipping)
            _decide();
        return std::move(value_);
    }

private:
    enum class State { looking, skipping, done };

    void _decide()
    {
        value_ = _header_value(pattern_, stretch_, value_);
        stretch_ = QString();
        state_ = State::done;
    }

    const QRegularExpression& pattern_;
    QStringView label_;
    QString value_; // the fallback until decided
    QString stretch_;
    State state_ = State::looking;
};

namespace {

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

/// At least as many as the text can hold events. Growing the list would
/// move it again and again, and a large list asks for fresh memory each
/// time; this bound is close: every event line holds twelve colons (three
/// in each timecode).
std::size_t _event_count_bound(QStringView text) noexcept
{
    return std::size_t(std::min(text.count(u':') / 12, text.size() / MIN_EVENT_LINE_SIZE + 1));
}

/// Whether a timecode field follows the fourth timecode of @p match, a
/// match of the trimmed @p line.
bool _has_fifth_timecode(QStringView line, const EventLineMatch& match) noexcept
{
    const qsizetype end = match.rec_out.utf16() + match.rec_out.size() - line.utf16();
    const qsizetype next = line_scan::skip_whitespace(line, end);
    return next > end && next < line.size() && line_scan::loose_timecode_end(line, next) >= 0;
}

/// How a look-ahead for an event's name comment ended.
enum class LookAhead {
    named,      ///< at the name comment, which the lines have passed
    next_event, ///< at the next event line, whose groups @c match holds
    ran_out,    ///< at the end of the lines: it goes on in the next piece
};

/// @p note is told of every line passed by that is not the name comment.
template <typename Note>
LookAhead _look_ahead(LineCursor& lines, EdlClip& clip, EventLineMatch& match, Note note)
{
    // The next event line ends the search; anything else that is no name
    // comment is passed by.
    while (!lines.at_end()) {
        const QStringView next = trimmed_view(lines.line());
        if (match_event_line(next, &match))
            return LookAhead::next_event;
        QStringView name;
        if (find_clip_name_comment(next, &name)) {
            clip.clip_name = comment_clip_name(name).toString();
            // The comment line is no event line: the loop would pass it over.
            lines.advance();
            return LookAhead::named;
        }
        // Passed by here, so the reader's loop never sees it: noted now.
        note(next);
        lines.advance();
    }
    return LookAhead::ran_out;
}

/// Room for the events of a text of @p size code units (or bytes), asked
/// once: growing the list would move it again and again, and a large list
/// asks for fresh memory each time. Room that no event takes is never
/// touched, so it costs address space, not memory; past a few million
/// events the list grows as it needs to.
std::size_t _event_room(qsizetype size) noexcept
{
    constexpr std::size_t MOST = std::size_t(1) << 22;
    return std::min(std::size_t(size / MIN_EVENT_LINE_SIZE + 1), MOST);
}

} // namespace

EdlParser::EdlParser(qsizetype expected_size)
    : title_(std::make_unique<HeaderSearch>(_title_pattern(), u"TITLE:", QStringLiteral("Untitled"))),
      fcm_(std::make_unique<HeaderSearch>(_fcm_pattern(), u"FCM:", QStringLiteral("NON-DROP FRAME"))),
      passed_over_whole_(std::make_unique<PassedOverWholeReader>())
{
    if (expected_size > 0)
        reserve_events(_event_room(expected_size));
}

EdlParser::~EdlParser() = default;

void EdlParser::reserve_events(std::size_t count)
{
    try {
        events_.reserve(count);
    } catch (const std::bad_alloc&) {
        // Only room asked for ahead: the list grows as events come.
    }
}

void EdlParser::feed(QStringView piece)
{
    title_->feed(piece);
    fcm_->feed(piece);
    event_lines_.clear();
    _read_events(piece);
    passed_over_whole_->feed(piece, event_lines_);
}

void EdlParser::_read_events(QStringView piece)
{
    LineCursor lines(piece);
    // True when the look-ahead stopped at the current line because it is an
    // event line: @c match_ already holds its groups.
    bool matched_ahead = false;
    const auto note = [this](QStringView line) { _note_other_line(line); };
    // The last event of the previous piece may find its name comment here.
    if (looking_ahead_) {
        const LookAhead ended = _look_ahead(lines, events_.back(), match_, note);
        if (ended == LookAhead::ran_out)
            return;
        looking_ahead_ = false;
        matched_ahead = ended == LookAhead::next_event;
    }
    while (!lines.at_end()) {
        const QStringView line = trimmed_view(lines.line());
        const bool matched = std::exchange(matched_ahead, false) || match_event_line(line, &match_);
        if (!matched) {
            _note_other_line(line);
            lines.advance();
            continue;
        }
        if (const PassOverCause cause = event_line_passed_over(line, match_); cause != PassOverCause::none) {
            passed_over_.add(cause);
            lines.advance();
            continue;
        }

        event_lines_.push_back(line.utf16());
        // Built in place: nothing else is appended before the look-ahead ends.
        EdlClip& clip = events_.emplace_back();
        fill_event_fields(clip, match_);
        clip.clip_name = clip.reel; // shared, not copied
        if (mode_ != last_event_mode_) {
            mode_changes_.push_back({events_.size() - 1, mode_});
            last_event_mode_ = mode_;
        }
        // Look ahead for the event's name comment.
        lines.advance();
        const LookAhead ended = _look_ahead(lines, clip, match_, note);
        if (ended == LookAhead::ran_out) {
            looking_ahead_ = true; // on into the next piece
            return;
        }
        matched_ahead = ended == LookAhead::next_event;
    }
}

void EdlParser::_note_other_line(QStringView line)
{
    if (const PassOverCause cause = classify_passed_over_line(line); cause != PassOverCause::none) {
        passed_over_.add(cause);
        return;
    }
    // A frame-count mode among the events holds for the events after it;
    // the first one is the header's, which the list's own mode names.
    if (line.startsWith(u"FCM:")) {
        if (const QStringView mode = trimmed_view(line.sliced(4)); !mode.isEmpty() && mode != mode_)
            mode_ = mode.toString();
        return;
    }
    left_out_.add(classify_left_out_line(line));
}

EdlDocument EdlParser::finish()
{
    EdlDocument document;
    document.title = title_->finish();
    document.fcm = fcm_->finish();
    document.events = std::move(events_);
    document.passed_over = passed_over_;
    document.left_out = left_out_;
    document.passed_over_read_whole = passed_over_whole_->finish();
    // Events before any "FCM:" line are under the list's mode; a change
    // back to the mode in force is none.
    QString in_force = document.fcm;
    for (EdlDocument::FcmChange& change : mode_changes_) {
        if (change.mode == in_force)
            continue;
        in_force = change.mode;
        document.fcm_changes.push_back(std::move(change));
    }
    return document;
}

PassOverCause event_line_passed_over(QStringView line, const EventLineMatch& match) noexcept
{
    // The loop passes over empty lines, lines beginning with "TITLE:",
    // "FCM:" or "*", and lines beginning with digits, whitespace and "AX";
    // a trimmed line that matches the event pattern begins with its digits,
    // so of these rules only the last can apply to it, and it holds exactly
    // when the reel (the run after the digits and the whitespace) begins
    // with "AX".
    if (match.reel.startsWith(u"AX"))
        return PassOverCause::ax_reel;
    // The pattern looks no further than the fourth timecode: read as an
    // event, a line with a fifth would lose that field without a word. It
    // is no event line of the narrow form, and is counted as one in another
    // form (whatever the field's separators: it is no drop-frame list).
    if (_has_fifth_timecode(line, match))
        return PassOverCause::other;
    return PassOverCause::none;
}

EdlDocument parse_edl_text(QStringView text)
{
    EdlParser parser;
    parser.reserve_events(_event_count_bound(text));
    parser.feed(text);
    return parser.finish();
}

EdlDocument parse_edl_header(QStringView text)
{
    EdlDocument document;
    EdlParser::HeaderSearch title(_title_pattern(), u"TITLE:", QStringLiteral("Untitled"));
    EdlParser::HeaderSearch fcm(_fcm_pattern(), u"FCM:", QStringLiteral("NON-DROP FRAME"));
    title.feed(text);
    fcm.feed(text);
    document.title = title.finish();
    document.fcm = fcm.finish();
    return document;
}

} // namespace kestrin
