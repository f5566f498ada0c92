#include "files/edl_whole_cut_reader.h"

#include "common/text_arena.h"
#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "files/event_fields.h"
#include "files/line_scan.h"
#include "records/whole_cut_layout.h"

#include <QLatin1StringView>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

using namespace line_scan;

namespace {

/// A track or transition code: a capital letter, then capitals, digits or
/// "/" (V, A12, AA/V, NONE, W001, KB).
bool _is_code(QStringView word) noexcept
{
    if (word.isEmpty() || !is_capital(word.front()))
        return false;
    for (const QChar c : word)
        if (!is_capital(c) && !(c >= u'0' && c <= u'9') && c != u'/')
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

/// The comment's text, trimmed, then without its trailing dots (and only
/// the dots: a space in front of them stays), as a view into the line.
QStringView _clip_name_view(QStringView comment_text) noexcept
{
    QStringView name = trimmed_view(comment_text);
    while (!name.isEmpty() && name.back() == u'.')
        name.chop(1);
    return name;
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
        if (!line.contains(u'*'))
            return;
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
            spot = NameSpot{line_number, _clip_name_view(leftmost_name)};
    }

    /// Gives every event line of the edit its clip name, and starts afresh.
    void close(EdlDocument& document, WholeCutLayout& layout, QStringView text, TextArena& arena)
    {
        for (const Member& member : members_) {
            EdlClip& clip = document.events[member.index];
            WholeCutPlace& place = layout.places[member.index];
            const std::optional<NameSpot>& spot = _spot_for(member);
            if (spot) {
                clip.clip_name = arena.make(spot->name);
                place.name_line = spot->line;
                place.name_begin = spot->name.utf16() - text.utf16();
                place.name_size = spot->name.size();
            } else if (place.ax_reel) {
                clip.clip_name = QString(); // "AX" names no clip
            } else {
                clip.clip_name = clip.reel; // shared, not copied
            }
        }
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

    std::vector<Member> members_;
    QStringView number_;
    bool named_ = false;
    std::optional<NameSpot> spots_[3];
};

bool _starts_header_line(QStringView trimmed_line) noexcept
{
    return trimmed_line.startsWith(u"TITLE:") || trimmed_line.startsWith(u"FCM:");
}

/// "0 R 00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00" and a line end.
constexpr qsizetype MIN_EVENT_LINE_SIZE = 52;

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

    // The codes up to the first timecode: at most a track, a transition in
    // one or two words, and a duration, which comes last.
    QStringView words[4];
    int word_count = 0;
    QStringView duration;
    while (i < n && loose_timecode_end(s, i) < 0) {
        const qsizetype word_end = skip_non_whitespace(s, i);
        const QStringView word = s.sliced(i, word_end - i);
        if (!duration.isEmpty() || word_count + 1 > 4)
            return false;
        if (_is_number(word))
            duration = word;
        else if (_is_code(word))
            words[word_count++] = word;
        else
            return false;
        const qsizetype next = skip_whitespace(s, word_end);
        if (next == word_end)
            return false;
        i = next;
    }
    if (word_count == 4)
        return false;

    QStringView timecodes[4];
    for (int k = 0; k < 4; ++k) {
        const qsizetype end = loose_timecode_end(s, i);
        if (end < 0)
            return false;
        timecodes[k] = s.sliced(i, end - i);
        if (k < 3) {
            const qsizetype next = skip_whitespace(s, end);
            if (next == end)
                return false;
            i = next;
        }
    }

    match->event = s.sliced(event_begin, event_end - event_begin);
    match->reel = s.sliced(reel_begin, reel_end - reel_begin);
    match->tracks = word_count > 0 ? words[0] : QStringView();
    if (word_count == 3) // "K B": from the first code to the end of the second
        match->transition = QStringView(words[1].begin(), words[2].end());
    else
        match->transition = word_count == 2 ? words[1] : QStringView();
    match->duration = duration;
    match->src_in = timecodes[0];
    match->src_out = timecodes[1];
    match->rec_in = timecodes[2];
    match->rec_out = timecodes[3];
    match->gap_size = gap_size;
    return true;
}

bool find_name_comment(QStringView s, NameComment kind, QStringView* name) noexcept
{
    return find_named_clip_comment(s, _comment_word(kind), name);
}

EdlDocument parse_whole_cut_edl_text(const QString& text)
{
    EdlDocument document = parse_edl_header(text);
    auto layout = std::make_shared<WholeCutLayout>();
    layout->text = text; // shared, not copied
    const QStringView view(layout->text);

    const std::size_t bound = std::size_t(std::min(view.count(u'\n') + 1, view.size() / MIN_EVENT_LINE_SIZE + 1));
    document.events.reserve(bound);
    layout->places.reserve(bound);

    TextArena arena;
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
                edit.close(document, *layout, view, arena);
            EdlClip& clip = document.events.emplace_back();
            fill_event_fields(clip, match, arena);
            WholeCutPlace& place = layout->places.emplace_back();
            place.line = line_number;
            place.reel_begin = match.reel.utf16() - view.utf16();
            place.reel_size = match.reel.size();
            place.gap_size = match.gap_size;
            place.ax_reel = match.reel == u"AX";
            edit.add(document.events.size() - 1, match.event, !match.duration.isEmpty(),
                     match.transition.startsWith(u'K'));
        } else if (!edit.empty()) {
            edit.look_at(line, line_number);
        }
        begin = end + 1;
    }
    if (!edit.empty())
        edit.close(document, *layout, view, arena);

    document.whole_cut = std::move(layout);
    return document;
}

} // namespace kestrin
