#include "files/edl_in_place_writer.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "files/text_encoder.h"
#include "records/whole_cut_layout.h"

#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace kestrin {

namespace {

/// One piece of the text replaced by another.
struct Edit {
    qsizetype begin = 0;
    qsizetype size = 0; ///< how much of the text it replaces (0: an insertion)
    QString text;
    bool marker = false; ///< the marker line, inserted with its line end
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

/// The edit that writes @p reel over the reel field at @p begin (@p size
/// code units, then @p gap_size of whitespace) in @p text. A reel as wide
/// as the old or narrower is filled with spaces to its width; a wider one
/// takes the spaces at the start of the whitespace behind it, never its
/// last character, before what follows moves right. A TAB is never taken:
/// it stays where it is, behind the reel.
Edit _reel_edit(qsizetype begin, qsizetype size, qsizetype gap_size, QStringView text, const QString& reel)
{
    const qsizetype old_width = _width(text.sliced(begin, size));
    const qsizetype new_width = _width(reel);
    Edit edit{begin, size, reel};
    if (new_width <= old_width) {
        edit.text += QString(old_width - new_width, u' ');
    } else {
        const QStringView gap = text.sliced(begin + size, gap_size);
        qsizetype spaces = 0;
        while (spaces < gap.size() - 1 && gap[spaces] == u' ')
            ++spaces;
        edit.size += std::min(new_width - old_width, spaces);
    }
    return edit;
}

/// The edits that write one event as @p decision says: its name into its
/// name comment, its reel into its line and into the lines of its edit that
/// name it again (@p reel_fields, its speed changes). The decision of a
/// document read whole (decide_export) asks only for what its line can take.
void _change_event(const EdlClip& event, const WholeCutPlace& place, std::span<const ReelField> reel_fields,
                   QStringView text, const ExportDecision& decision, std::vector<Edit>& edits)
{
    // Every event is written; one that the decision leaves out (which
    // export_options_for never asks for) is written as it was read.
    if (!decision.include_clip)
        return;
    // The line stays the comment it is (the reader takes its leftmost
    // comment), so any name that keeps the EDL's lines whole can stand there.
    if (decision.clip_name_to_use != event.clip_name && place.has_name_comment())
        edits.push_back(Edit{place.name_begin, place.name_size, decision.clip_name_to_use});
    if (decision.reel_to_use == event.reel)
        return;
    edits.push_back(_reel_edit(place.reel_begin, place.reel_size, place.gap_size, text, decision.reel_to_use));
    // A speed change left on the old reel would name a reel no event has.
    for (const ReelField& field : reel_fields)
        edits.push_back(_reel_edit(field.begin, field.size, field.gap_size, text, decision.reel_to_use));
}

const WholeCutLayout& _layout_of(const EdlDocument& document)
{
    if (!document.whole_cut || document.whole_cut->places.size() != document.events.size())
        throw std::invalid_argument("the EDL was not read whole");
    return *document.whole_cut;
}

/// The edits of every event, in the order of the text.
std::vector<Edit> _edits_of(const EdlDocument& document, const std::vector<ExportDecision>& decisions)
{
    const WholeCutLayout& layout = _layout_of(document);
    std::vector<Edit> edits;
    // The reel fields are in event order: each event's are the next ones.
    auto field = layout.reel_fields.begin();
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const ExportDecision& decision = decisions.at(i);
        const auto fields_begin = field;
        while (field != layout.reel_fields.end() && field->event == i)
            ++field;
        _change_event(document.events[i], layout.places[i], std::span(fields_begin, field), layout.text, decision,
                      edits);
    }
    // The events of a transition share their comments, which follow both
    // event lines: sorting puts each edit in its place in the text. A name
    // comment shared by two events (two outgoing sides of one edit, with
    // one name and so one decision) is written once.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    return edits;
}

/// The output in the form the input was written in: its encoding, its
/// byte-order mark and its line ends, line by line. The decoded text has
/// LF alone; each of its LFs goes out as the line end it was read from.
class FormedOutput {
public:
    FormedOutput(const TextForm& form, TextEncoder& encoder, ByteSink* sink)
        : form_(form), encoder_(encoder), sink_(sink)
    {
        if (sink_ != nullptr)
            buffer_.reserve(BUFFER_SIZE + SLICE_UNITS * 4);
        if (form_.byte_order_mark)
            own(u"\uFEFF");
    }

    /// A stretch of the input's text: its LFs are its own line ends, the
    /// next of them in order.
    void original(QStringView text)
    {
        if (form_.line_ends.empty()) { // LF throughout: as it lies
            _encode(text);
            return;
        }
        for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n')) {
            _encode(text.first(lf));
            line_end(form_.line_end(line_++));
            text = text.sliced(lf + 1);
        }
        _encode(text);
    }

    /// Text of the output's own (a reel, a clip name), holding no LF.
    void own(QStringView text) { _encode(text); }

    void line_end(LineEnd end)
    {
        switch (end) {
        case LineEnd::lf: _encode(u"\n"); break;
        case LineEnd::crlf: _encode(u"\r\n"); break;
        case LineEnd::cr: _encode(u"\r"); break;
        }
    }

    /// The end of the output: what the encoding still owes, and the rest of
    /// the buffer to the sink.
    void finish()
    {
        encoder_.finish(buffer_);
        if (sink_ != nullptr && !buffer_.isEmpty()) {
            sink_->write(buffer_);
            buffer_.clear();
        }
    }

    /// Everything written, when there is no sink.
    QByteArray take() { return std::move(buffer_); }

private:
    static constexpr qsizetype BUFFER_SIZE = 64 * 1024;
    static constexpr qsizetype SLICE_UNITS = 16 * 1024;

    /// @p text a slice at a time, so that with a sink the buffer never holds
    /// much more than a slice. A slice never ends between the two halves of
    /// a surrogate pair, which the encoder would take for two lone ones.
    void _encode(QStringView text)
    {
        while (!text.isEmpty()) {
            qsizetype take = std::min(text.size(), SLICE_UNITS);
            if (take < text.size() && text[take - 1].isHighSurrogate())
                --take;
            encoder_.append(text.first(take), buffer_);
            text = text.sliced(take);
            if (sink_ != nullptr && buffer_.size() >= BUFFER_SIZE) {
                sink_->write(buffer_);
                buffer_.clear(); // keeps its room
            }
        }
    }

    const TextForm& form_;
    TextEncoder& encoder_;
    ByteSink* sink_;
    QByteArray buffer_;
    std::size_t line_ = 0; // the input's line ends written so far
};

/// The encoder for the output: the input's own encoding when it can hold
/// every text the edits write, else UTF-8, with the input's encoding named
/// in @p given_up.
std::unique_ptr<TextEncoder> _encoder_for(const WholeCutLayout& layout, const std::vector<Edit>& edits,
                                          QString& given_up)
{
    const QString& encoding = layout.form.encoding;
    if (encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0) {
        try {
            auto own = std::make_unique<TextEncoder>(encoding);
            if (std::all_of(edits.begin(), edits.end(), [&](const Edit& edit) { return own->can_encode(edit.text); }))
                return own;
        } catch (const KestrinError&) {
            // No encoder for it here: UTF-8, as for a name it cannot hold.
        }
        given_up = encoding;
    }
    return std::make_unique<TextEncoder>(QStringLiteral("UTF-8"));
}

/// The whole cut to @p sink, or into the result without one: the text with
/// every edit made and the marker after the header unless the text has it,
/// in the input's form (TextForm): encoding, byte-order mark, line ends and
/// the final line end, or its absence.
QByteArray _render(const EdlDocument& document, const std::vector<ExportDecision>& decisions, QString& given_up,
                   ByteSink* sink)
{
    given_up.clear();
    std::vector<Edit> edits = _edits_of(document, decisions);
    const WholeCutLayout& layout = *document.whole_cut;
    const QStringView text(layout.text);

    if (!layout.has_marker) {
        // Before every edit: the header holds no event line.
        edits.insert(edits.begin(), Edit{layout.marker_offset, 0, QString::fromUtf16(GENERATED_MARKER), true});
    }
    const std::unique_ptr<TextEncoder> encoder = _encoder_for(layout, edits, given_up);
    FormedOutput out(layout.form, *encoder, sink);

    // The marker line ends as the last line of the header does (the first
    // line of the text, when it goes first).
    const LineEnd marker_end = layout.form.line_end(layout.header_lines > 0 ? layout.header_lines - 1 : 0);
    qsizetype at = 0;
    for (const Edit& edit : edits) {
        if (edit.begin < at)
            continue; // the shared name comment, written already
        out.original(text.sliced(at, edit.begin - at));
        if (!edit.marker) {
            out.own(edit.text);
        } else if (edit.begin == text.size() && !text.isEmpty() && !text.endsWith(u'\n')) {
            // A header that ends the text without a line end gets one, and
            // the marker, now the last line, has none, as the text had none.
            out.line_end(marker_end);
            out.own(edit.text);
        } else {
            out.own(edit.text);
            out.line_end(marker_end);
        }
        at = edit.begin + edit.size;
    }
    out.original(text.sliced(at));
    out.finish();
    return out.take();
}

} // namespace

QByteArray render_whole_cut_edl(const EdlDocument& document, const std::vector<ExportDecision>& decisions,
                                QString* encoding_given_up)
{
    QString given_up;
    QByteArray bytes = _render(document, decisions, given_up, nullptr);
    if (encoding_given_up != nullptr)
        *encoding_given_up = given_up;
    return bytes;
}

QByteArray render_whole_cut_edl(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                                QString* encoding_given_up)
{
    return render_whole_cut_edl(document, decide_events(document, tables, options).events, encoding_given_up);
}

QString write_whole_cut_edl(ByteSink& sink, const EdlDocument& document, const std::vector<ExportDecision>& decisions)
{
    // It goes out a buffer at a time: the whole output is never held.
    QString given_up;
    _render(document, decisions, given_up, &sink);
    return given_up;
}

} // namespace kestrin
