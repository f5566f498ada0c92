#include "files/edl_in_place_writer.h"

#include "common/atomic_file.h"
#include "files/utf8_builder.h"
#include "records/whole_cut_layout.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kestrin {

namespace {

/// One piece of the text replaced by another.
struct Edit {
    qsizetype begin = 0;
    qsizetype size = 0; ///< how much of the text it replaces (0: an insertion)
    QString text;
};

/// The width of @p text in characters: a pair of surrogates is one.
qsizetype _width(QStringView text) noexcept
{
    qsizetype width = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --width;
    return width;
}

/// The edit that writes @p reel over the event's own. A reel as wide as the
/// old or narrower is filled with spaces to its width; a wider one takes
/// the whitespace behind it, all but the last character, before what follows
/// moves right.
Edit _reel_edit(const WholeCutPlace& place, QStringView old_reel, const QString& reel)
{
    const qsizetype old_width = _width(old_reel);
    const qsizetype new_width = _width(reel);
    Edit edit{place.reel_begin, place.reel_size, reel};
    if (new_width <= old_width)
        edit.text += QString(old_width - new_width, u' ');
    else
        edit.size += std::min(new_width - old_width, place.gap_size - 1);
    return edit;
}

/// What the export writes for one event, counted in @p count.
void _change_event(const EdlClip& event, const WholeCutPlace& place, QStringView text,
                   const ExportDecision& decision, std::vector<Edit>& edits, WholeCutCount& count)
{
    // Every event is written; one that the decision leaves out (which
    // export_options_for never asks for) is written as it was read.
    if (!decision.include_clip)
        return;
    if (decision.kept_name) {
        ++count.names_kept;
        return;
    }
    const bool new_name = decision.clip_name_to_use != event.clip_name;
    bool new_reel = !place.ax_reel && decision.reel_to_use != event.reel;
    bool reel_kept = !place.ax_reel && decision.kept_reel;
    if (new_reel && !is_writable_reel(decision.reel_to_use)) {
        new_reel = false;
        reel_kept = true;
    }

    if (new_name && place.has_name_comment()) {
        // The line stays the comment it is (the reader takes its leftmost
        // comment), so a name that reads back as itself can stand there.
        if (!is_writable_clip_name(decision.clip_name_to_use)) {
            ++count.names_kept;
            return;
        }
        edits.push_back(Edit{place.name_begin, place.name_size, decision.clip_name_to_use});
    } else if (new_name && !new_reel) {
        // No comment to take the name, and a reel that stays: nothing of
        // the update can be written.
        ++count.names_unwritten;
        return;
    }
    if (new_reel)
        edits.push_back(_reel_edit(place, text.sliced(place.reel_begin, place.reel_size), decision.reel_to_use));
    else if (reel_kept && new_name)
        ++count.reels_kept;
    if (new_name || new_reel)
        ++count.updated;
}

const WholeCutLayout& _layout_of(const EdlDocument& document)
{
    if (!document.whole_cut || document.whole_cut->places.size() != document.events.size())
        throw std::invalid_argument("the EDL was not read whole");
    return *document.whole_cut;
}

/// The edits of every event, in the order of the text, and the count.
std::vector<Edit> _edits_of(const EdlDocument& document, const DecisionSource& decide, WholeCutCount& count)
{
    const WholeCutLayout& layout = _layout_of(document);
    count = WholeCutCount{};
    count.events = document.events.size();
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < document.events.size(); ++i)
        _change_event(document.events[i], layout.places[i], layout.text, decide(i), edits, count);
    // The events of a transition share their comments, which follow both
    // event lines: sorting puts each edit in its place in the text. A name
    // comment shared by two events (two outgoing sides of one edit, with
    // one name and so one decision) is written once.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    return edits;
}

/// The whole cut into @p out: the text with every edit made, the marker
/// after the header unless the text has it, and a line end at the end.
void _render(const EdlDocument& document, const DecisionSource& decide, WholeCutCount* count, Utf8Builder& out)
{
    WholeCutCount counted;
    std::vector<Edit> edits = _edits_of(document, decide, counted);
    const WholeCutLayout& layout = *document.whole_cut;
    const QStringView text(layout.text);

    if (!layout.has_marker) {
        // A header that ends the text without a line end gets one first.
        QString marker = layout.marker_offset == text.size() && !text.isEmpty() && !text.endsWith(u'\n')
            ? QStringLiteral("\n")
            : QString();
        marker += QStringView(GENERATED_MARKER);
        marker += u'\n';
        // Before every edit: the header holds no event line.
        edits.insert(edits.begin(), Edit{layout.marker_offset, 0, std::move(marker)});
    }

    // The text between the edits goes out as it lies, a slice at a time.
    QChar last;
    const auto put = [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        append_long_text(out, piece);
        last = piece.back();
    };
    qsizetype at = 0;
    for (const Edit& edit : edits) {
        if (edit.begin < at)
            continue; // the shared name comment, written already
        put(text.sliced(at, edit.begin - at));
        put(edit.text);
        at = edit.begin + edit.size;
    }
    put(text.sliced(at));
    if (last != u'\n')
        put(u"\n");

    if (count != nullptr)
        *count = counted;
}

} // namespace

ExportOptions export_options_for(const EdlDocument& document, ExportOptions options)
{
    if (document.whole_cut)
        options.keep_unmatched_clips = true;
    return options;
}

QByteArray render_whole_cut_edl(const EdlDocument& document, const DecisionSource& decide, WholeCutCount* count)
{
    Utf8Builder out;
    _render(document, decide, count, out);
    return out.take();
}

QByteArray render_whole_cut_edl(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                                WholeCutCount* count)
{
    const ExportOptions decided = export_options_for(document, options);
    return render_whole_cut_edl(
        document, [&](std::size_t index) { return decide_export(document.events, index, tables, decided); }, count);
}

WholeCutCount count_whole_cut_export(const EdlDocument& document, const MatchTables& tables,
                                     const ExportOptions& options)
{
    const ExportOptions decided = export_options_for(document, options);
    WholeCutCount count;
    static_cast<void>(_edits_of(
        document, [&](std::size_t index) { return decide_export(document.events, index, tables, decided); }, count));
    return count;
}

WholeCutCount write_whole_cut_edl(ByteSink& sink, const EdlDocument& document, const MatchTables& tables,
                                  const ExportOptions& options)
{
    WholeCutCount count;
    const ExportOptions decided = export_options_for(document, options);
    Utf8Builder out(&sink);
    _render(
        document, [&](std::size_t index) { return decide_export(document.events, index, tables, decided); }, &count,
        out);
    out.flush();
    return count;
}

WholeCutCount write_whole_cut_edl(const QString& output_path, const EdlDocument& document, const MatchTables& tables,
                                  const ExportOptions& options)
{
    // Beside the old file, then renamed over it once complete and on the
    // disk: a failure never leaves half an EDL behind.
    WholeCutCount count;
    write_file_atomically(output_path,
                          [&](ByteSink& sink) { count = write_whole_cut_edl(sink, document, tables, options); });
    return count;
}

} // namespace kestrin
