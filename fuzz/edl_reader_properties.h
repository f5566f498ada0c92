#pragma once

// What the EDL fuzz target checks, on the reader and through it the writer: any text parses without
// failing into well-formed events, a list whose fields can be written
// and read back unchanged comes back from render_updated_edl as it went in,
// and so does every event that takes a bin clip in its place, whatever the
// bin clip's name and tape hold (the export decision keeps the event's own
// texts where the bin's would not read back).
//
// Each check costs about one reading of the input: the ones that write and
// read again under all four export settings take a few of the events and
// bin cells (sample_positions), not every cell for every event.

#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "files/edl_reader.h"
#include "files/edl_whole_cut_reader.h"
#include "files/edl_writer.h"
#include "records/whole_cut_layout.h"
#include "versioning/matching.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin::fuzz {

namespace edl_properties {

inline bool _is_timecode(const QString& text)
{
    if (text.size() != 11)
        return false;
    for (qsizetype i = 0; i < 11; ++i) {
        const bool colon = i == 2 || i == 5 || i == 8;
        if (colon != (text[i] == u':'))
            return false;
        if (!colon && digit_value(text[i].unicode()) < 0)
            return false;
    }
    return true;
}

inline bool _only_letters(const QString& text, QStringView allowed)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

inline bool _has_whitespace(QStringView text)
{
    for (const QChar c : text)
        if (is_whitespace(c))
            return true;
    return false;
}

inline bool _is_trimmed(QStringView text) { return trimmed_view(text).size() == text.size(); }

/// What every event the reader gives looks like, whatever the input.
inline void _check_well_formed(const EdlDocument& document)
{
    KESTRIN_FUZZ_CHECK(_is_trimmed(document.title), document.title);
    KESTRIN_FUZZ_CHECK(_is_trimmed(document.fcm), document.fcm);
    for (const EdlClip& clip : document.events) {
        KESTRIN_FUZZ_CHECK(!clip.event.isEmpty(), clip.event);
        for (const QChar c : clip.event)
            KESTRIN_FUZZ_CHECK(digit_value(c.unicode()) >= 0, clip.event);
        KESTRIN_FUZZ_CHECK(!clip.reel.isEmpty() && !_has_whitespace(clip.reel), clip.reel);
        KESTRIN_FUZZ_CHECK(_only_letters(clip.tracks, u"VAC"), clip.tracks);
        KESTRIN_FUZZ_CHECK(_only_letters(clip.transition, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), clip.transition);
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.src_in.toString()), clip.src_in.toString());
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.src_out.toString()), clip.src_out.toString());
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.rec_in.toString()), clip.rec_in.toString());
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.rec_out.toString()), clip.rec_out.toString());
        // Trimmed, then stripped of trailing dots: whitespace before them stays.
        KESTRIN_FUZZ_CHECK(clip.clip_name.isEmpty() || !is_whitespace(clip.clip_name.front()), clip.clip_name);
        // A name from a comment loses its trailing dots; one copied from the reel keeps them.
        KESTRIN_FUZZ_CHECK(!clip.clip_name.endsWith(u'.') || clip.clip_name == clip.reel, clip.clip_name);
    }
}

/// The line boundaries of the reader other than LF. A title or mode that
/// holds one is cut into two lines when read again, and the second may read
/// as an event line.
inline bool _has_line_boundary(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x0B || u == 0x0C || u == 0x1C || u == 0x1D || u == 0x1E || u == 0x85 || u == 0x2028
            || u == 0x2029)
            return true;
    }
    return false;
}

inline bool _header_round_trips(const QString& value)
{
    return !value.isEmpty() && !value.contains(u"TITLE:") && !value.contains(u"FCM:")
        && !_has_line_boundary(value);
}

/// The fields the writer writes come back unchanged only when they are of
/// the kind a reader can tell apart again.
inline bool _round_trips(const EdlDocument& document)
{
    if (!_header_round_trips(document.title) || !_header_round_trips(document.fcm))
        return false;
    for (const EdlClip& clip : document.events) {
        if (clip.reel.isEmpty() || _has_whitespace(clip.reel) || clip.reel.startsWith(u"AX"))
            return false;
        if (clip.clip_name.isEmpty() || is_whitespace(clip.clip_name.back()) || clip.clip_name.back() == u'.')
            return false;
    }
    return true;
}

inline void _check_round_trip(const EdlDocument& document)
{
    // Empty tables with the unmatched events kept: every event is written
    // unchanged, numbered afresh.
    const ExportOptions keep_all{true, false};
    const QByteArray written = render_updated_edl(document, MatchTables{}, keep_all);
    KESTRIN_FUZZ_CHECK(!written.contains('\r'));
    KESTRIN_FUZZ_CHECK(written.endsWith('\n'));
    const QString text = QString::fromUtf8(written);
    KESTRIN_FUZZ_CHECK(text.toUtf8() == written, QStringLiteral("the writer wrote invalid UTF-8"));
    if (!_round_trips(document))
        return;

    const EdlDocument again = parse_edl_text(text);
    // Every line the writer writes is an event the reader reads, or no event-like line.
    KESTRIN_FUZZ_CHECK(again.passed_over.total() == 0, QString::number(again.passed_over.total()));
    KESTRIN_FUZZ_CHECK(again.title == document.title, again.title + QStringLiteral(" <> ") + document.title);
    KESTRIN_FUZZ_CHECK(again.fcm == document.fcm, again.fcm + QStringLiteral(" <> ") + document.fcm);
    KESTRIN_FUZZ_CHECK(again.events.size() == document.events.size(),
                       QString::number(again.events.size()) + QStringLiteral(" <> ") + QString::number(document.events.size()));
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        EdlClip expected = document.events[i];
        expected.event = QString::number(i + 1);
        const EdlClip& got = again.events[i];
        KESTRIN_FUZZ_CHECK(got == expected,
                           QStringLiteral("event %1: %2|%3|%4|%5|%6 <> %7|%8|%9|%10|%11")
                               .arg(i)
                               .arg(got.event, got.reel, got.tracks, got.transition, got.clip_name,
                                    expected.event, expected.reel, expected.tracks, expected.transition,
                                    expected.clip_name));
    }
}

/// How many bin clips and events the writing checks take from one input.
inline constexpr std::size_t SAMPLED_CLIPS = 8;
inline constexpr std::size_t SAMPLED_EVENTS = 8;
/// How much of a cell a bin clip takes: what a name holds matters to the
/// writer, not its length, and a cell as long as the input would make every
/// decision on it cost a reading.
inline constexpr qsizetype CELL_UNITS = 64;

/// The first CELL_UNITS code units of @p cell, never half of a surrogate pair.
inline QString _cell_text(QStringView cell)
{
    if (cell.size() <= CELL_UNITS)
        return cell.toString();
    qsizetype size = CELL_UNITS;
    if (cell[size - 1].isHighSurrogate() && cell[size].isLowSurrogate())
        --size;
    return cell.first(size).toString();
}

/// Bin clips cut from @p text: its TAB-separated cells taken in pairs as
/// name and tape (the cells keep line breaks and every other character; a
/// last cell alone is a name without a tape), at most @p most of the pairs,
/// picked by @p seed.
inline std::vector<BinClip> _bin_clips_of(QStringView text, std::size_t most, std::uint64_t seed)
{
    std::vector<QStringView> cells;
    for (const QStringView cell : text.tokenize(u'\t'))
        cells.push_back(cell);
    std::vector<BinClip> clips;
    for (const std::size_t pair : sample_positions((cells.size() + 1) / 2, most, seed)) {
        const std::size_t name = 2 * pair;
        clips.push_back(BinClip{_cell_text(cells[name]),
                                name + 1 < cells.size() ? _cell_text(cells[name + 1]) : QString()});
    }
    return clips;
}

/// The events of @p document at @p positions as a document of their own:
/// the same title and mode, and a change of mode wherever the mode the
/// events were read under changes among them.
inline EdlDocument _document_of_events(const EdlDocument& document, const std::vector<std::size_t>& positions)
{
    EdlDocument part;
    part.title = document.title;
    part.fcm = document.fcm;
    auto change = document.fcm_changes.begin();
    QString mode = document.fcm;
    QString part_mode = document.fcm;
    for (const std::size_t i : positions) {
        for (; change != document.fcm_changes.end() && change->first <= i; ++change)
            mode = change->mode;
        if (mode != part_mode) {
            part.fcm_changes.push_back(EdlDocument::FcmChange{part.events.size(), mode});
            part_mode = mode;
        }
        part.events.push_back(document.events[i]);
    }
    return part;
}

/// Events whose own texts read back, one per bin clip, to take the clips.
inline EdlDocument _document_for(std::size_t events)
{
    EdlDocument document;
    document.title = QStringLiteral("BIN CLIPS");
    for (std::size_t i = 0; i < events; ++i) {
        const QString n = QString::number(i);
        document.events.push_back(EdlClip{n, QStringLiteral("R") + n, QStringLiteral("V"), QStringLiteral("C"),
                                          Timecode(u"00:00:10:00"), Timecode(u"00:00:15:00"),
                                          Timecode(u"01:00:00:00"), Timecode(u"01:00:05:00"),
                                          QStringLiteral("event_") + n + QStringLiteral("_v001")});
    }
    return document;
}

} // namespace edl_properties

/// @brief What a name written in a name comment reads back as: trimmed and
/// without its trailing dots.
inline QString name_read_back(QStringView written)
{
    QStringView name = trimmed_view(written);
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.toString();
}

/// @brief The round-trip property of the writer: for a @p document whose own
/// title, mode and events read back, and any match tables, under each of
/// the four settings of the export options the written EDL reads back to
/// exactly the written events (reels, tracks, transitions, timecodes, clip
/// names), numbered from 1, under the same title and mode, and the count
/// agrees with what was written. Throws PropertyViolation.
inline void check_written_events_read_back(const EdlDocument& document, const MatchTables& tables)
{
    using namespace edl_properties;
    KESTRIN_FUZZ_CHECK(_round_trips(document), QStringLiteral("the document's own texts do not read back"));
    for (const bool keep : {false, true}) {
        for (const bool downgrades : {false, true}) {
            const ExportOptions options{keep, downgrades};
            std::vector<EdlClip> expected;
            for (std::size_t i = 0; i < document.events.size(); ++i) {
                const ExportDecision decision = decide_export(document.events, i, tables, options);
                if (!decision.include_clip)
                    continue;
                EdlClip event = document.events[i];
                event.event = QString::number(expected.size() + 1);
                event.reel = decision.reel_to_use;
                event.clip_name = name_read_back(decision.clip_name_to_use);
                expected.push_back(std::move(event));
            }
            const EdlDocument again = parse_edl_text(QString::fromUtf8(render_updated_edl(document, tables, options)));
            KESTRIN_FUZZ_CHECK(again.title == document.title, again.title);
            KESTRIN_FUZZ_CHECK(again.fcm == document.fcm, again.fcm);
            KESTRIN_FUZZ_CHECK(decide_events(document, tables, options).counts.written == expected.size());
            KESTRIN_FUZZ_CHECK(again.events.size() == expected.size(),
                               QString::number(again.events.size()) + QStringLiteral(" <> ")
                                   + QString::number(expected.size()));
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const EdlClip& got = again.events[i];
                KESTRIN_FUZZ_CHECK(got == expected[i],
                                   QStringLiteral("event %1: [%2] [%3] <> [%4] [%5]")
                                       .arg(i)
                                       .arg(got.reel, got.clip_name, expected[i].reel, expected[i].clip_name));
            }
        }
    }
}

/// @brief The events at @p events (indices, in order) take a bin clip
/// each: the first, third … as matched (an update), the others as
/// downgrades; clips are used in turn.
inline MatchTables tables_taking(const std::vector<std::size_t>& events, const std::vector<BinClip>& clips)
{
    MatchTables tables;
    if (clips.empty())
        return tables;
    for (std::size_t k = 0; k < events.size(); ++k) {
        auto& table = k % 2 == 0 ? tables.matched_clips : tables.downgrade_clips;
        table.emplace(events[k], clips[k % clips.size()]);
    }
    return tables;
}

/// @brief Every event of @p document takes a bin clip: even indices as
/// matched (an update), odd ones as downgrades; clips are used in turn.
inline MatchTables tables_taking(const EdlDocument& document, const std::vector<BinClip>& clips)
{
    std::vector<std::size_t> every(document.events.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = i;
    return tables_taking(every, clips);
}

namespace edl_properties {

/// Whether the default reading reads an event from @p line, a line of the
/// text cut at line feeds alone (as the whole reading cuts it): the default
/// reading cuts at more boundaries (form feeds among them), and the part
/// before the first of them, trimmed, is the line it reads.
inline bool _default_reading_takes(QStringView line)
{
    const QStringView boundaries = u"\u000B\u000C\u001C\u001D\u001E\u0085\u2028\u2029";
    qsizetype end = 0;
    while (end < line.size() && !boundaries.contains(line[end]))
        ++end;
    const QStringView taken = trimmed_view(line.first(end));
    EventLineMatch match;
    return match_event_line(taken, &match) && event_line_passed_over(taken, match) == PassOverCause::none;
}

} // namespace edl_properties

/// @brief The event lines the default reading passed over, as @p document
/// holds them read whole (EdlDocument::passed_over_read_whole), are those
/// that the whole reading of @p text gives for the lines the default reading
/// does not take, in order: the same events (fields and clip names) and
/// places that say the same of their reels and name comments.
inline void check_passed_over_read_whole(const QString& text, const EdlDocument& document)
{
    const EdlDocument whole = parse_whole_cut_edl_text(text);
    const QStringList lines = text.split(u'\n');
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < whole.events.size(); ++i)
        if (!edl_properties::_default_reading_takes(trimmed_view(lines[qsizetype(whole.whole_cut->places[i].line)])))
            expected.push_back(i);
    const EdlDocument* read = document.passed_over_read_whole.get();
    KESTRIN_FUZZ_CHECK((read == nullptr) == expected.empty(), QString::number(expected.size()));
    if (read == nullptr)
        return;
    KESTRIN_FUZZ_CHECK(read->events.size() == expected.size() && read->whole_cut != nullptr
                           && read->whole_cut->places.size() == expected.size(),
                       QString::number(read->events.size()) + QStringLiteral(" <> ") + QString::number(expected.size()));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const EdlClip& event = read->events[k];
        const WholeCutPlace& place = read->whole_cut->places[k];
        const WholeCutPlace& whole_place = whole.whole_cut->places[expected[k]];
        KESTRIN_FUZZ_CHECK(event == whole.events[expected[k]], event.reel + u' ' + event.clip_name);
        KESTRIN_FUZZ_CHECK(place.ax_reel == whole_place.ax_reel && place.reel_of_clip == whole_place.reel_of_clip
                               && place.has_name_comment() == whole_place.has_name_comment(),
                           event.reel + u' ' + event.clip_name);
    }
}

namespace edl_properties {

/// A file is read in pieces that end at line feeds: the text fed a line at
/// a time gives the document the whole text gives.
inline void _check_pieces(QStringView text, const EdlDocument& whole)
{
    EdlParser parser;
    const EdlDocument pieces = fed_by_lines(text, parser);
    KESTRIN_FUZZ_CHECK(pieces.title == whole.title, pieces.title + QStringLiteral(" <> ") + whole.title);
    KESTRIN_FUZZ_CHECK(pieces.fcm == whole.fcm, pieces.fcm + QStringLiteral(" <> ") + whole.fcm);
    KESTRIN_FUZZ_CHECK(pieces.events == whole.events, QStringLiteral("the events read in pieces differ"));
    KESTRIN_FUZZ_CHECK(pieces.passed_over == whole.passed_over, QStringLiteral("the lines passed over in pieces differ"));
    check_passed_over_read_whole(text.toString(), pieces);
}

} // namespace edl_properties

/// @brief The properties this target checks, for one input.
inline void check_edl_input(const std::uint8_t* data, std::size_t size)
{
    using namespace edl_properties;
    const std::uint64_t seed = input_hash(data, size);

    // As a read of a file gives the text: detected, decoded, line ends made LF.
    const QString text = decoded_text(bytes_of(data, size));
    const EdlDocument document = parse_edl_text(text);
    _check_well_formed(document);
    check_passed_over_read_whole(text, document);
    _check_pieces(text, document);
    _check_round_trip(document);

    // The input's text as bin cells, taken by events in place of their own:
    // by events made to take them, and by some of the input's own events.
    const std::vector<BinClip> clips = _bin_clips_of(text, SAMPLED_CLIPS, seed);
    const EdlDocument takers = _document_for(clips.size());
    check_written_events_read_back(takers, tables_taking(takers, clips));
    if (_round_trips(document)) {
        const EdlDocument sampled
            = _document_of_events(document, sample_positions(document.events.size(), SAMPLED_EVENTS, seed));
        check_written_events_read_back(sampled, tables_taking(sampled, clips));
    }

    // Text no decoder gives (lone surrogates, CR kept): it must still parse,
    // and as bin cells it must still be written only where it reads back.
    const QStringView raw_text = raw_utf16(data, size);
    const EdlDocument raw = parse_edl_text(raw_text);
    _check_well_formed(raw);
    check_passed_over_read_whole(raw_text.toString(), raw);
    _check_pieces(raw_text, raw);
    static_cast<void>(render_updated_edl(raw, MatchTables{}, ExportOptions{true, false}));
    const std::vector<BinClip> raw_clips = _bin_clips_of(raw_text, SAMPLED_CLIPS, seed);
    const EdlDocument raw_takers = _document_for(raw_clips.size());
    check_written_events_read_back(raw_takers, tables_taking(raw_takers, raw_clips));
}

} // namespace kestrin::fuzz
