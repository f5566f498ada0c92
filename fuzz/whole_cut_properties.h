#pragma once

// What the whole-cut fuzz target checks, on the whole reading and through it
// the in-place writer: any text reads without failing, every event stands in
// the text where its place says; written with no update, the output is the
// input line for line with the marker line after the header, and read with
// its form (encoding, byte-order mark, line ends), the input's bytes with
// the marker line; written with updates, only the reel field of an updated
// event's line and of the "M2" lines that name its reel, and the name in its
// name comment change (the reel growing into the spaces behind it before
// the fields after it move), and the
// output read whole again gives the events as written. The corpus test
// holds every real EDL to the same. The updates of one input go to the
// events of a few of its clip names (sample_positions), so that a check
// costs about a reading of it, not a reading for every event.

#include "fuzz/edl_reader_properties.h"
#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "files/edl_in_place_writer.h"
#include "files/edl_whole_cut_reader.h"
#include "files/text_encoder.h"
#include "files/text_file.h"
#include "records/whole_cut_layout.h"
#include "versioning/matching.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin::fuzz {

namespace whole_cut_properties {

inline QStringList _lines_of(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (text.isEmpty() || text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

/// Where the marker goes: after the last TITLE: or FCM: line of the leading
/// run of such lines and blank lines.
inline qsizetype _header_end(const QStringList& lines)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = trimmed_view(lines[i]);
        if (line.startsWith(u"TITLE:") || line.startsWith(u"FCM:"))
            end = i + 1;
        else if (!line.isEmpty())
            break;
    }
    return end;
}

inline bool _marker_follows_header(const QStringList& lines)
{
    const qsizetype at = _header_end(lines);
    return at < lines.size() && trimmed_view(lines[at]) == QStringView(GENERATED_MARKER);
}

/// Characters, a pair of surrogates counting one.
inline qsizetype _width(QStringView text)
{
    qsizetype width = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++width)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return width;
}

inline bool _all_whitespace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return is_whitespace(c); });
}

inline std::vector<qsizetype> _line_begins(QStringView text)
{
    std::vector<qsizetype> begins{0};
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        begins.push_back(i + 1);
    return begins;
}

} // namespace whole_cut_properties

/// @brief Decisions that keep every event as it was read.
inline std::vector<ExportDecision> unchanged_decisions(const EdlDocument& document)
{
    std::vector<ExportDecision> decisions;
    decisions.reserve(document.events.size());
    for (const EdlClip& event : document.events)
        decisions.push_back(ExportDecision{true, event.clip_name, event.reel});
    return decisions;
}

/// @brief Every event of a document read whole stands in its text where its
/// place says: its reel there and whitespace behind it, its clip name in its
/// name comment on a later line, or, without one, its reel (nothing on an
/// "AX" reel). Throws PropertyViolation.
inline void check_whole_cut_layout(const EdlDocument& document)
{
    using namespace whole_cut_properties;
    KESTRIN_FUZZ_CHECK(document.whole_cut != nullptr);
    const WholeCutLayout& layout = *document.whole_cut;
    const QString& text = layout.text;
    KESTRIN_FUZZ_CHECK(layout.places.size() == document.events.size());
    KESTRIN_FUZZ_CHECK(layout.marker_offset >= 0 && layout.marker_offset <= text.size());
    const std::vector<qsizetype> begins = _line_begins(text);
    std::size_t previous_line = 0;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const EdlClip& clip = document.events[i];
        const WholeCutPlace& place = layout.places[i];
        KESTRIN_FUZZ_CHECK(i == 0 || place.line > previous_line, clip.event);
        previous_line = place.line;
        KESTRIN_FUZZ_CHECK(place.line < begins.size() && place.reel_begin >= begins[place.line]);
        KESTRIN_FUZZ_CHECK(place.reel_size > 0 && place.gap_size > 0
                               && place.reel_begin + place.reel_size + place.gap_size <= text.size(),
                           clip.reel);
        KESTRIN_FUZZ_CHECK(text.mid(place.reel_begin, place.reel_size) == clip.reel, clip.reel);
        KESTRIN_FUZZ_CHECK(!clip.reel.isEmpty() && !edl_properties::_has_whitespace(clip.reel), clip.reel);
        KESTRIN_FUZZ_CHECK(_all_whitespace(QStringView(text).sliced(place.reel_begin + place.reel_size, place.gap_size)));
        KESTRIN_FUZZ_CHECK(place.ax_reel == (clip.reel == u"AX"), clip.reel);
        KESTRIN_FUZZ_CHECK(!clip.event.isEmpty() && !clip.src_in.isEmpty() && !clip.rec_out.isEmpty());
        if (place.has_name_comment()) {
            KESTRIN_FUZZ_CHECK(place.name_line > place.line && place.name_line < begins.size());
            KESTRIN_FUZZ_CHECK(place.name_begin >= begins[place.name_line]);
            KESTRIN_FUZZ_CHECK(text.mid(place.name_begin, place.name_size) == clip.clip_name, clip.clip_name);
            // Trimmed, then stripped of trailing dots: whitespace before them stays.
            KESTRIN_FUZZ_CHECK(clip.clip_name.isEmpty()
                                   || (!is_whitespace(clip.clip_name.front()) && !clip.clip_name.endsWith(u'.')),
                               clip.clip_name);
        } else {
            KESTRIN_FUZZ_CHECK(clip.clip_name == (place.ax_reel ? QString() : clip.reel), clip.clip_name);
        }
    }
    // Each reel named again stands after its event's line, is that reel,
    // with whitespace behind it, on a line of its own; in event order, and
    // for one event in line order.
    for (std::size_t k = 0; k < layout.reel_fields.size(); ++k) {
        const ReelField& field = layout.reel_fields[k];
        KESTRIN_FUZZ_CHECK(field.event < document.events.size());
        if (k > 0) {
            const ReelField& before = layout.reel_fields[k - 1];
            KESTRIN_FUZZ_CHECK(field.event > before.event || (field.event == before.event && field.line > before.line));
        }
        const WholeCutPlace& place = layout.places[field.event];
        KESTRIN_FUZZ_CHECK(field.line > place.line && field.line < begins.size() && field.line != place.name_line);
        KESTRIN_FUZZ_CHECK(field.begin >= begins[field.line] && field.gap_size > 0
                               && field.begin + field.size + field.gap_size <= text.size());
        KESTRIN_FUZZ_CHECK(text.mid(field.begin, field.size) == document.events[field.event].reel,
                           text.mid(field.begin, field.size));
        KESTRIN_FUZZ_CHECK(_all_whitespace(QStringView(text).sliced(field.begin + field.size, field.gap_size)));
    }
}

/// @brief Written with no event updated, the output is the text (read
/// with LF line ends and as UTF-8), with the marker line after the header
/// (once), and with a final line end only when the text has one.
inline void check_whole_cut_unchanged(const EdlDocument& document)
{
    using namespace whole_cut_properties;
    const QString& text = document.whole_cut->text;
    const QByteArray bytes = render_whole_cut_edl(document, unchanged_decisions(document));
    QStringList lines = _lines_of(text);
    if (!_marker_follows_header(lines))
        lines.insert(_header_end(lines), QString::fromUtf16(GENERATED_MARKER));
    const bool final_line_end = text.isEmpty() || text.endsWith(u'\n');
    const QString expected = lines.join(u'\n') + (final_line_end ? QStringLiteral("\n") : QString());
    KESTRIN_FUZZ_CHECK(bytes == expected.toUtf8(), QString::fromUtf8(bytes));
}

/// @brief Written with no event updated, the output is the file's own
/// bytes (@p input, which @p document was read from with its TextForm), but
/// for the marker line: its encoding, byte-order mark and every line end as
/// they were. The marker line, encoded as the file is and ending as the
/// line before it does, is the one difference.
inline void check_whole_cut_bytes_unchanged(const QByteArray& input, const EdlDocument& document)
{
    const WholeCutLayout& layout = *document.whole_cut;
    QString given_up;
    QByteArray bytes = render_whole_cut_edl(document, unchanged_decisions(document), &given_up);
    KESTRIN_FUZZ_CHECK(given_up.isEmpty(), given_up);
    if (!layout.has_marker) {
        const LineEnd end = layout.form.line_end(layout.header_lines > 0 ? layout.header_lines - 1 : 0);
        const QString line_end = end == LineEnd::crlf ? QStringLiteral("\r\n")
            : end == LineEnd::cr                      ? QStringLiteral("\r")
                                                      : QStringLiteral("\n");
        TextEncoder encoder(layout.form.encoding);
        QByteArray marker_line;
        encoder.append(QString::fromUtf16(GENERATED_MARKER) + line_end, marker_line);
        QByteArray marker_last;
        encoder.append(line_end + QString::fromUtf16(GENERATED_MARKER), marker_last);
        const qsizetype at = bytes.indexOf(marker_line);
        if (at >= 0)
            bytes.remove(at, marker_line.size());
        else if (bytes.endsWith(marker_last))
            bytes.chop(marker_last.size());
        else
            KESTRIN_FUZZ_CHECK(false, QStringLiteral("no marker line"));
    }
    KESTRIN_FUZZ_CHECK(bytes == input, QStringLiteral("the bytes differ from the file's"));
}

/// @brief The in-place update of @p document under @p tables and
/// @p options (decided as the export decides a whole cut): every line of the
/// output is the input's, but for the marker line and the lines of updated
/// events; an updated event line, and an "M2" line that names its reel,
/// differs in its reel field alone, with the fields after it where the
/// reel's width and the spaces behind it put them;
/// an updated name comment in its clip name alone; read whole again, the
/// output gives every event's reel and clip name as written, and its marker.
/// Returns how many events were updated. Throws PropertyViolation.
inline std::size_t check_in_place_update(const EdlDocument& document, const MatchTables& tables,
                                         const ExportOptions& options)
{
    using namespace whole_cut_properties;
    const WholeCutLayout& layout = *document.whole_cut;
    const QString& text = layout.text;
    const ExportOptions decided = export_options_for(document, options);
    const ExportDecisions decisions = decide_events(document, tables, options);
    const OutcomeCounts& count = decisions.counts;
    const QByteArray bytes = render_whole_cut_edl(document, decisions.events);
    const QString written = QString::fromUtf8(bytes);
    KESTRIN_FUZZ_CHECK(written.toUtf8() == bytes, QStringLiteral("the writer wrote invalid UTF-8"));

    QStringList input = _lines_of(text);
    const qsizetype marker_at = _marker_follows_header(input) ? -1 : _header_end(input);
    if (marker_at >= 0)
        input.insert(marker_at, QString::fromUtf16(GENERATED_MARKER));
    const QStringList output = _lines_of(written);
    KESTRIN_FUZZ_CHECK(output.size() == input.size(),
                       QString::number(output.size()) + QStringLiteral(" <> ") + QString::number(input.size()));
    const auto marked = [marker_at](std::size_t line) {
        return qsizetype(line) + (marker_at >= 0 && qsizetype(line) >= marker_at ? 1 : 0);
    };
    const std::vector<qsizetype> begins = _line_begins(text);

    // What each event becomes: what its decision gives, where that can be
    // written. Events that share a name comment share their name, and so
    // their decision's name.
    // A reel field: where it stands, and the event whose new reel it takes.
    struct ReelSpot {
        std::size_t event;
        std::size_t line;
        qsizetype begin;
        qsizetype size;
        qsizetype gap_size;
    };
    std::map<qsizetype, ReelSpot> reel_lines; // marked line -> reel field
    std::map<qsizetype, std::size_t> name_lines;
    std::vector<EdlClip> expected = document.events;
    std::size_t updated = 0;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const EdlClip& event = document.events[i];
        const WholeCutPlace& place = layout.places[i];
        // The rule of the narrow reading, and where the line can take it.
        const ExportDecision decision = decide_export(document.events, i, tables, decided);
        const bool new_name = decision.clip_name_to_use != event.clip_name;
        if (decision.outcome == EventOutcome::name_unwritable)
            continue;
        const bool new_reel = !place.ax_reel && place.reel_of_clip && decision.reel_to_use != event.reel
            && is_writable_reel(decision.reel_to_use);
        if (new_name && !place.has_name_comment() && !new_reel)
            continue; // no room for the update: written as read
        if (new_name && place.has_name_comment()) {
            name_lines.emplace(marked(place.name_line), i);
            expected[i].clip_name = decision.clip_name_to_use;
        }
        if (new_reel) {
            reel_lines.emplace(marked(place.line), ReelSpot{i, place.line, place.reel_begin, place.reel_size, place.gap_size});
            for (const ReelField& field : layout.reel_fields)
                if (field.event == i)
                    reel_lines.emplace(marked(field.line), ReelSpot{i, field.line, field.begin, field.size, field.gap_size});
            expected[i].reel = decision.reel_to_use;
            if (!place.has_name_comment())
                expected[i].clip_name = decision.reel_to_use;
        }
        updated += (new_name && place.has_name_comment()) || new_reel ? 1 : 0;
    }
    // An update and an allowed downgrade are both written with the bin's version.
    const std::size_t taking_bin = count.updated + count.downgraded;
    KESTRIN_FUZZ_CHECK(taking_bin == updated,
                       QString::number(taking_bin) + QStringLiteral(" <> ") + QString::number(updated));

    for (qsizetype line = 0; line < input.size(); ++line) {
        const QString& in = input[line];
        const QString& out = output[line];
        if (const auto reel = reel_lines.find(line); reel != reel_lines.end()) {
            const ReelSpot& spot = reel->second;
            const qsizetype column = spot.begin - begins[spot.line];
            const QString& old_reel = document.events[spot.event].reel;
            const QString& new_reel = expected[spot.event].reel;
            const qsizetype next_field = column + spot.size + spot.gap_size;
            const qsizetype old_width = _width(old_reel);
            const qsizetype new_width = _width(new_reel);
            // A wider reel takes the spaces at the start of the gap, never a
            // TAB and never the gap's last character.
            qsizetype spaces = 0;
            while (spaces < spot.gap_size - 1 && text[spot.begin + spot.size + spaces] == u' ')
                ++spaces;
            const qsizetype gap = new_width <= old_width ? old_width - new_width + spot.gap_size
                                                         : spot.gap_size - std::min(new_width - old_width, spaces);
            const QString head = in.left(column) + new_reel;
            const QString tail = in.mid(next_field);
            KESTRIN_FUZZ_CHECK(out.size() == head.size() + gap + tail.size() && out.startsWith(head)
                                   && out.endsWith(tail) && _all_whitespace(QStringView(out).sliced(head.size(), gap)),
                               in + QStringLiteral(" => ") + out);
        } else if (const auto name = name_lines.find(line); name != name_lines.end()) {
            const WholeCutPlace& place = layout.places[name->second];
            const qsizetype column = place.name_begin - begins[place.name_line];
            KESTRIN_FUZZ_CHECK(out == in.left(column) + expected[name->second].clip_name
                                          + in.mid(column + place.name_size),
                               in + QStringLiteral(" => ") + out);
        } else {
            KESTRIN_FUZZ_CHECK(out == in, QStringLiteral("line %1: ").arg(line + 1) + in + QStringLiteral(" => ") + out);
        }
    }

    const EdlDocument again = parse_whole_cut_edl_text(written);
    KESTRIN_FUZZ_CHECK(again.events.size() == expected.size());
    KESTRIN_FUZZ_CHECK(again.whole_cut->has_marker);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The line holds the name as written; read, a name comment gives it
        // trimmed and without trailing dots (a name copied from the reel
        // keeps them).
        const QString name = layout.places[i].has_name_comment() ? name_read_back(expected[i].clip_name)
                                                                 : expected[i].clip_name;
        KESTRIN_FUZZ_CHECK(again.events[i].reel == expected[i].reel && again.events[i].clip_name == name,
                           QStringLiteral("event %1: [%2] [%3] <> [%4] [%5]")
                               .arg(i)
                               .arg(again.events[i].reel, again.events[i].clip_name, expected[i].reel, name));
    }
    return updated;
}

/// @brief Tables that give each of a few clip names of @p document (those
/// of the events that sample_positions picks by @p seed) one of @p clips,
/// matched or (every third name) downgraded, to every event of that name,
/// as matching files the events of one name alike.
inline MatchTables tables_by_name(const EdlDocument& document, const std::vector<BinClip>& clips, std::uint64_t seed)
{
    MatchTables tables;
    if (clips.empty())
        return tables;
    QHash<QString, std::size_t> chosen;
    for (const std::size_t i : sample_positions(document.events.size(), edl_properties::SAMPLED_EVENTS, seed)) {
        const QString& name = document.events[i].clip_name;
        if (!name.isEmpty() && !chosen.contains(name))
            chosen.insert(name, std::size_t(chosen.size()));
    }
    for (std::size_t i = 0; i < document.events.size() && !chosen.isEmpty(); ++i) {
        const auto pick = chosen.constFind(document.events[i].clip_name);
        if (pick == chosen.cend())
            continue;
        auto& table = *pick % 3 == 2 ? tables.downgrade_clips : tables.matched_clips;
        table.emplace(i, clips[*pick % clips.size()]);
    }
    return tables;
}

namespace whole_cut_properties {

/// @p document as read from a file of @p form: the same events and places.
inline EdlDocument _in_form(const EdlDocument& document, TextForm form)
{
    EdlDocument formed = document;
    auto layout = std::make_shared<WholeCutLayout>(*document.whole_cut);
    layout->form = std::move(form);
    formed.whole_cut = std::move(layout);
    return formed;
}

} // namespace whole_cut_properties

/// @brief The properties this target checks, for one input.
inline void check_whole_cut_input(const std::uint8_t* data, std::size_t size)
{
    using namespace whole_cut_properties;
    const std::uint64_t seed = input_hash(data, size);
    const QByteArray input = bytes_of(data, size);

    // As the whole cut reads a file: decoded in the encoding guessed from its
    // first bytes, with its form. Where the bytes do not decode in it, a
    // read guesses again from all of them, and decoded_text does the same.
    TextForm form;
    std::optional<QString> formed;
    try {
        formed = decode_text(input, detect_encoding(input), QStringLiteral("fuzz-input"), &form);
    } catch (const KestrinError&) {
    }
    const QString text = formed ? *formed : decoded_text(input);
    const EdlDocument document = parse_whole_cut_edl_text(text);
    check_whole_cut_layout(document);
    check_whole_cut_unchanged(document);
    // With its form, it is written back byte for byte. (Only in the Unicode
    // encodings is that certain: a legacy one may have two ways to write one
    // text.)
    if (formed && form.encoding.startsWith(u"UTF-"))
        check_whole_cut_bytes_unchanged(input, _in_form(document, std::move(form)));

    // The input's text as bin cells, taken by its own events, downgrades
    // allowed or not as the input's hash says: each setting costs a writing
    // and a reading, and over many inputs both are checked.
    const std::vector<BinClip> clips = edl_properties::_bin_clips_of(text, edl_properties::SAMPLED_CLIPS, seed);
    check_in_place_update(document, tables_by_name(document, clips, seed), ExportOptions{false, (seed & 1) != 0});

    // Text no decoder gives (lone surrogates, CR kept): it must still read,
    // and be written without failing.
    const QString raw = raw_utf16(data, size).toString();
    const EdlDocument raw_document = parse_whole_cut_edl_text(raw);
    check_whole_cut_layout(raw_document);
    const std::vector<std::size_t> raw_events
        = sample_positions(raw_document.events.size(), edl_properties::SAMPLED_EVENTS, seed);
    static_cast<void>(render_whole_cut_edl(raw_document, tables_taking(raw_events, clips), ExportOptions{}));
}

} // namespace kestrin::fuzz
