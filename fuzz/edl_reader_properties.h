#pragma once

// What the EDL fuzz target checks, on the reader and through it the writer: any text parses without
// failing into well-formed events, and a list whose fields can be written
// and read back unchanged comes back from render_updated_edl as it went in.

#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "versioning/matching.h"

#include <cstddef>
#include <cstdint>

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
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.src_in), clip.src_in);
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.src_out), clip.src_out);
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.rec_in), clip.rec_in);
        KESTRIN_FUZZ_CHECK(_is_timecode(clip.rec_out), clip.rec_out);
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

} // namespace edl_properties

/// @brief The properties this target checks, for one input.
inline void check_edl_input(const std::uint8_t* data, std::size_t size)
{
    using namespace edl_properties;

    // As a read of a file gives the text: detected, decoded, line ends made LF.
    const QString text = decoded_text(bytes_of(data, size));
    const EdlDocument document = parse_edl_text(text);
    _check_well_formed(document);
    _check_round_trip(document);

    // Text no decoder gives (lone surrogates, CR kept): it must still parse.
    const EdlDocument raw = parse_edl_text(raw_utf16(data, size));
    _check_well_formed(raw);
    static_cast<void>(render_updated_edl(raw, MatchTables{}, ExportOptions{true, false}));
}

} // namespace kestrin::fuzz
