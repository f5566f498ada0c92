#include "files/edl_whole_cut_reader.h"

#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "files/edl_reader.h"
#include "files/event_fields.h"
#include "files/line_scan.h"
#include "files/line_kinds.h"
#include "records/whole_cut_layout.h"

#include <QLatin1StringView>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

using namespace line_scan;

namespace {

bool _is_ascii_letter(QChar c) noexcept { return is_capital(c) || (c >= u'a' && c <= u'z'); }

/// A track or transition code: a letter, then letters, digits or "/" (V,
/// A12, AA/V, NONE, W001, KB). Some systems write them in lower case (v, c,
/// a2): the line is an event line all the same.
bool _is_code(QStringView word) noexcept
{
    if (word.isEmpty() || !_is_ascii_letter(word.front()))
        return false;
    for (const QChar c : word)
        if (!_is_ascii_letter(c) && !(c >= u'0' && c <= u'9') && c != u'/')
            return false;
    return true;
}

bool _is_number(QStringView word) noexcept
{
    return !word.isEmpty() && skip_digits(word, 0) == word.size();
}

QLatin1StringView _comment_word(NameComment kind) noexcept
{
    switch (kind) {
    case NameComment::to:
        return QLatin1StringView("to");
    case NameComment::key:
        return QLatin1StringView("key");
    case NameComment::from:
        break;
    }
    return QLatin1StringView("from");
}

qsizetype _timecode_end(QStringView s, qsizetype i) noexcept;

/// The reel of an "M2" line in the CMX layout, and the whitespace after it:
/// "M2", the reel, the speed in frames per second (a sign, digits and a
/// decimal point, as "050.0" or "-024.0") and the timecode where the effect
/// begins, each a field of its own. False for any other line, which names
/// no reel that can be told for certain.
bool _motion_effect_reel(QStringView line, QStringView* reel, qsizetype* gap) noexcept
{
    if (!line.startsWith(u"M2"))
        return false;
    const qsizetype reel_begin = skip_whitespace(line, 2);
    if (reel_begin == 2 || reel_begin == line.size())
        return false;
    const qsizetype reel_end = skip_non_whitespace(line, reel_begin);
    const qsizetype speed_begin = skip_whitespace(line, reel_end);
    const qsizetype speed_end = skip_non_whitespace(line, speed_begin);
    if (speed_begin == reel_end || speed_begin == speed_end)
        return false;
    QStringView speed = line.sliced(speed_begin, speed_end - speed_begin);
    if (speed.front() == u'-' || speed.front() == u'+')
        speed = speed.sliced(1);
    bool digit = false;
    bool point = false;
    for (const QChar c : speed) {
        if (c == u'.' && !point)
            point = true;
        else if (is_ascii_digit(c.unicode()))
            digit = true;
        else
            return false;
    }
    const qsizetype timecode_begin = skip_whitespace(line, speed_end);
    if (!digit || timecode_begin == speed_end)
        return false;
    const qsizetype timecode_end = _timecode_end(line, timecode_begin);
    if (timecode_end < 0 || (timecode_end < line.size() && !is_whitespace(line[timecode_end])))
        return false;
    *reel = line.sliced(reel_begin, reel_end - reel_begin);
    *gap = speed_begin - reel_end;
    return true;
}

/// Where a name comment's clip name stands.
struct NameSpot {
    std::size_t line = 0;
    QStringView name; ///< a view into the text
};

/// One edit of the cut while it is read: its event lines (indices into the
/// document) and the first name comment of each kind after them.
class OpenEdit {
public:
    bool empty() const noexcept { return members_.empty(); }

    /// Whether the event line @p number continues this edit: the same
    /// number, with no name comment since the edit's last line.
    bool continued_by(QStringView number) const noexcept { return !named_ && number == number_; }

    void add(std::size_t index, QStringView number, bool incoming, bool key)
    {
        members_.push_back(Member{index, incoming, key});
        number_ = number;
    }

    /// Looks at a line of the edit's comments. A line is one comment: of
    /// the name comments it holds, the leftmost counts. So a new name
    /// written into it, whatever it holds, never makes it another comment.
    void look_at(QStringView line, std::size_t line_number)
    {
        if (!line.contains(u'*')) {
            // A speed change names the reel of the clip it changes.
            QStringView reel;
            qsizetype gap = 0;
            if (_motion_effect_reel(line, &reel, &gap))
                motion_reels_.push_back(MotionReel{line_number, reel, gap});
            return;
        }
        int leftmost = -1;
        QStringView leftmost_name;
        for (const NameComment kind : {NameComment::from, NameComment::to, NameComment::key}) {
            QStringView found;
            // A comment that begins further left ends its words before the
            // star of any other, so its text begins further left too.
            if (find_name_comment(line, kind, &found) && (leftmost < 0 || found.utf16() < leftmost_name.utf16())) {
                leftmost = int(kind);
                leftmost_name = found;
            }
        }
        if (leftmost < 0)
            return;
        named_ = true;
        std::optional<NameSpot>& spot = spots_[leftmost];
        if (!spot)
            spot = NameSpot{line_number, comment_clip_name(leftmost_name)};
    }

    /// Gives every event line of the edit its clip name, and starts afresh.
    void close(EdlDocument& document, WholeCutLayout& layout, QStringView text)
    {
        // The reel of the clip each comment names: that of the first line
        // that takes it.
        const QString* clip_reels[3] = {};
        for (const Member& member : members_) {
            EdlClip& clip = document.events[member.index];
            WholeCutPlace& place = layout.places[member.index];
            const std::optional<NameSpot>& spot = _spot_for(member);
            if (spot) {
                const QString*& clip_reel = clip_reels[&spot - spots_];
                if (clip_reel == nullptr)
                    clip_reel = &clip.reel;
                else
                    place.reel_of_clip = clip.reel == *clip_reel;
                clip.clip_name = spot->name.toString();
                place.name_line = spot->line;
                place.name_begin = spot->name.utf16() - text.utf16();
                place.name_size = spot->name.size();
            } else if (place.ax_reel) {
                clip.clip_name = QString(); // "AX" names no clip
            } else {
                clip.clip_name = clip.reel; // shared, not copied
            }
        }
        // Each speed change is of the first line of the edit on its reel;
        // one on a reel no line of the edit has stays as it is.
        std::vector<bool> owned(motion_reels_.size(), false);
        for (const Member& member : members_) {
            const QString& reel = document.events[member.index].reel;
            for (std::size_t k = 0; k < motion_reels_.size(); ++k) {
                const MotionReel& motion = motion_reels_[k];
                if (owned[k] || motion.reel != reel)
                    continue;
                owned[k] = true;
                layout.reel_fields.push_back(ReelField{member.index, motion.line, motion.reel.utf16() - text.utf16(),
                                                       motion.reel.size(), motion.gap});
            }
        }
        motion_reels_.clear();
        members_.clear();
        for (std::optional<NameSpot>& spot : spots_)
            spot.reset();
        named_ = false;
    }

private:
    struct Member {
        std::size_t index;
        bool incoming; ///< the line carries a transition's duration
        bool key;      ///< its transition is a key
    };

    const std::optional<NameSpot>& _spot_for(const Member& member) const
    {
        if (!member.incoming)
            return spots_[int(NameComment::from)];
        if (member.key && !spots_[int(NameComment::to)])
            return spots_[int(NameComment::key)];
        return spots_[int(NameComment::to)];
    }

    /// An "M2" line among the edit's comments.
    struct MotionReel {
        std::size_t line;
        QStringView reel; ///< a view into the text
        qsizetype gap;
    };

    std::vector<Member> members_;
    std::vector<MotionReel> motion_reels_;
    QStringView number_;
    bool named_ = false;
    std::optional<NameSpot> spots_[3];
};

/// A timecode at @p i: four pairs of digits joined by ":" or ";", as
/// loose_timecode_end takes it, or the same with an hour of one digit
/// ("1:00:05:00", as some systems write it). Its end, or -1.
qsizetype _timecode_end(QStringView s, qsizetype i) noexcept
{
    i = digit_end(s, i);
    if (i < 0)
        return -1;
    if (const qsizetype second = digit_end(s, i); second >= 0)
        i = second;
    for (int pair = 1; pair < 4; ++pair) {
        if (i >= s.size() || (s[i] != u':' && s[i] != u';'))
            return -1;
        i = digit_end(s, i + 1); // past the colon
        if (i >= 0)
            i = digit_end(s, i);
        if (i < 0)
            return -1;
    }
    return i;
}

bool _starts_header_line(QStringView trimmed_line) noexcept
{
    return trimmed_line.startsWith(u"TITLE:") || trimmed_line.startsWith(u"FCM:");
}

/// The code words of an event line, in @p words: at most a track, a
/// transition in one or two words, and a duration, which comes last.
/// Fills the codes of @p match; false when they are no such codes.
bool _take_codes(const QStringView* words, int count, WholeCutLineMatch* match) noexcept
{
    QStringView duration;
    if (count > 0 && _is_number(words[count - 1]))
        duration = words[--count];
    if (count > 3)
        return false;
    for (int k = 0; k < count; ++k)
        if (!_is_code(words[k]))
            return false;
    match->tracks = count > 0 ? words[0] : QStringView();
    if (count == 3) // "K B": from the first code to the end of the second
        match->transition = QStringView(words[1].begin(), words[2].end());
    else
        match->transition = count == 2 ? words[1] : QStringView();
    match->duration = duration;
    return true;
}

} // namespace

bool match_whole_cut_event_line(QStringView s, WholeCutLineMatch* match) noexcept
{
    const qsizetype n = s.size();
    const qsizetype event_begin = skip_whitespace(s, 0);
    qsizetype i = skip_digits(s, event_begin);
    if (i == event_begin)
        return false;
    const qsizetype event_end = i;
    const qsizetype reel_begin = skip_whitespace(s, i);
    if (reel_begin == i || reel_begin == n)
        return false;
    const qsizetype reel_end = skip_non_whitespace(s, reel_begin);
    i = skip_whitespace(s, reel_end);
    const qsizetype gap_size = i - reel_end;
    if (gap_size == 0)
        return false;

    // The words up to the first timecode: the codes, and the source in and
    // out when they are frame counts.
    constexpr int MOST_WORDS = 6; // three codes, a duration, two frame counts
    QStringView words[MOST_WORDS];
    int word_count = 0;
    while (i < n && _timecode_end(s, i) < 0) {
        const qsizetype word_end = skip_non_whitespace(s, i);
        if (word_count == MOST_WORDS)
            return false;
        words[word_count++] = s.sliced(i, word_end - i);
        const qsizetype next = skip_whitespace(s, word_end);
        if (next == word_end)
            return false;
        i = next;
    }

    // Then four timecodes; or two, the record in and out, after the source
    // in and out given as frame counts ("1009 1064"), as production-tracking
    // systems write them. Whatever follows the fourth is not looked at.
    QStringView timecodes[4];
    int timecode_count = 0;
    while (timecode_count < 4) {
        const qsizetype end = _timecode_end(s, i);
        if (end < 0)
            break;
        timecodes[timecode_count++] = s.sliced(i, end - i);
        const qsizetype next = skip_whitespace(s, end);
        if (next == end)
            break;
        i = next;
    }

    if (timecode_count == 4) {
        if (!_take_codes(words, word_count, match))
            return false;
        match->src_in = timecodes[0];
        match->src_out = timecodes[1];
        match->rec_in = timecodes[2];
        match->rec_out = timecodes[3];
    } else if (timecode_count == 2 && word_count >= 2 && _is_number(words[word_count - 2])
               && _is_number(words[word_count - 1])) {
        if (!_take_codes(words, word_count - 2, match))
            return false;
        match->src_in = words[word_count - 2];
        match->src_out = words[word_count - 1];
        match->rec_in = timecodes[0];
        match->rec_out = timecodes[1];
    } else {
        return false;
    }
    match->event = s.sliced(event_begin, event_end - event_begin);
    match->reel = s.sliced(reel_begin, reel_end - reel_begin);
    match->gap_size = gap_size;
    return true;
}

bool find_name_comment(QStringView s, NameComment kind, QStringView* name) noexcept
{
    return find_named_clip_comment(s, _comment_word(kind), name);
}

EdlDocument parse_whole_cut_edl_text(const QString& text, TextForm form)
{
    EdlDocument document = parse_edl_header(text);
    auto layout = std::make_shared<WholeCutLayout>();
    layout->text = text; // shared, not copied
    layout->form = std::move(form);
    const QStringView view(layout->text);

    const std::size_t bound = std::size_t(std::min(view.count(u'\n') + 1, view.size() / MIN_EVENT_LINE_SIZE + 1));
    document.events.reserve(bound);
    layout->places.reserve(bound);

    OpenEdit edit;
    WholeCutLineMatch match;
    bool in_header = true;
    std::size_t line_number = 0;
    for (qsizetype begin = 0; begin < view.size(); ++line_number) {
        qsizetype end = view.indexOf(u'\n', begin);
        if (end < 0)
            end = view.size();
        const QStringView line = trimmed_view(view.sliced(begin, end - begin));

        if (in_header) {
            if (line.isEmpty() || _starts_header_line(line)) {
                if (!line.isEmpty()) {
                    layout->header_lines = line_number + 1;
                    layout->marker_offset = end < view.size() ? end + 1 : end;
                }
            } else {
                in_header = false;
            }
        }
        if (line_number == layout->header_lines && line == QStringView(GENERATED_MARKER))
            layout->has_marker = true;

        if (match_whole_cut_event_line(line, &match)) {
            if (!edit.empty() && !edit.continued_by(match.event))
                edit.close(document, *layout, view);
            EdlClip& clip = document.events.emplace_back();
            fill_event_fields(clip, match);
            WholeCutPlace& place = layout->places.emplace_back();
            place.line = line_number;
            place.reel_begin = match.reel.utf16() - view.utf16();
            place.reel_size = match.reel.size();
            place.gap_size = match.gap_size;
            place.ax_reel = match.reel == u"AX";
            edit.add(document.events.size() - 1, match.event, !match.duration.isEmpty(),
                     match.transition.startsWith(u'K', Qt::CaseInsensitive));
        } else {
            // Every form of event line the default reading passes over by
            // cause (AX reels, transitions, other tracks, drop-frame) is
            // read here: what is left is in another form.
            if (classify_passed_over_line(line) != PassOverCause::none) {
                document.passed_over.add(PassOverCause::other);
                layout->passed_over_lines.push_back(line_number);
            }
            if (!edit.empty())
                edit.look_at(line, line_number);
        }
        begin = end + 1;
    }
    if (!edit.empty())
        edit.close(document, *layout, view);

    document.whole_cut = std::move(layout);
    return document;
}

void PassedOverWholeReader::feed(QStringView piece, std::span<const char16_t* const> event_lines)
{
    // An event line of another number than the line before it begins a new
    // edit (parse_whole_cut_edl_text also begins one after a name comment):
    // what lies between two such lines is one edit or more, and read whole
    // it gives what it gives in the whole text.
    WholeCutLineMatch match;
    qsizetype edit_begin = 0; // where the open edit's text begins in this piece
    for (qsizetype begin = 0; begin < piece.size();) {
        qsizetype end = piece.indexOf(u'\n', begin);
        end = end < 0 ? piece.size() : end + 1;
        // Most lines are comments: only one that begins with a digit (of any
        // script) can be an event line.
        qsizetype first = begin;
        while (first < end && is_whitespace(piece[first]))
            ++first;
        if (first == end || (piece[first].unicode() < 0x80 && !is_ascii_digit(piece[first].unicode()))) {
            begin = end;
            continue;
        }
        const char16_t* const start = piece.utf16() + first;
        while (!event_lines.empty() && event_lines.front() < start)
            event_lines = event_lines.subspan(1);
        const bool taken = !event_lines.empty() && event_lines.front() == start;
        QStringView number;
        if (taken) {
            // Its event number: the digits it begins with.
            number = piece.sliced(first, skip_digits(piece.first(end), first) - first);
        } else if (match_whole_cut_event_line(trimmed_view(piece.sliced(first, end - first)), &match)) {
            number = match.event;
        } else {
            begin = end;
            continue;
        }
        if (open_ && number != number_)
            _close_edit(piece.sliced(edit_begin, begin - edit_begin));
        if (!open_) {
            open_ = true;
            edit_begin = begin;
        }
        number_.resize(0);
        number_ += number;
        taken_.push_back(taken);
        passed_ = passed_ || !taken;
        begin = end;
    }
    if (open_)
        carried_ += piece.sliced(edit_begin);
}

void PassedOverWholeReader::_close_edit(QStringView rest_of_edit)
{
    if (passed_) {
        // The edits kept follow each other in the run, read whole at once.
        // The lines between two of them are left out; where the two have one
        // number, which would join them into one edit, a line of another
        // number parts them, and is no line of the cut.
        if (!run_.isEmpty() && number_ == run_number_) {
            run_ += number_ == u"0" ? QStringView(u"1") : QStringView(u"0");
            run_ += u" PART V C 00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00\n";
            run_taken_.push_back(true);
        }
        run_ += carried_;
        run_ += rest_of_edit;
        if (!run_.endsWith(u'\n'))
            run_ += u'\n';
        run_taken_.insert(run_taken_.end(), taken_.begin(), taken_.end());
        std::swap(run_number_, number_);
        // Read a run at a time, so that no more than a run is held.
        if (run_.size() >= RUN_SIZE)
            _read_run();
    }
    carried_.resize(0);
    taken_.clear();
    open_ = passed_ = false;
}

void PassedOverWholeReader::_read_run()
{
    if (run_.isEmpty())
        return;
    EdlDocument read = parse_whole_cut_edl_text(run_);
    const std::vector<WholeCutPlace>& places = read.whole_cut->places;
    const std::size_t count = std::min(read.events.size(), run_taken_.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (run_taken_[i])
            continue;
        events_.push_back(std::move(read.events[i]));
        places_.push_back(places[i]);
    }
    run_.resize(0);
    run_taken_.clear();
    run_number_.resize(0);
}

std::shared_ptr<const EdlDocument> PassedOverWholeReader::finish()
{
    if (open_)
        _close_edit({});
    _read_run();
    if (events_.empty())
        return nullptr;
    auto document = std::make_shared<EdlDocument>();
    auto layout = std::make_shared<WholeCutLayout>();
    layout->places = std::move(places_);
    document->events = std::move(events_);
    document->whole_cut = std::move(layout);
    return document;
}

} // namespace kestrin
