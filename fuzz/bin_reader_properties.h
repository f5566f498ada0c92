#pragma once

// What the bin fuzz target checks of the bin table reader: any text either fails with one of its two
// messages (or, for an ALE, one that names the ALE) or gives an index in
// which every clip sits under the key its name gives; and read in pieces as
// a file is, it gives the same.

#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "files/bin_reader.h"
#include "versioning/clip_names.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrin::fuzz {

namespace bin_properties {

/// Whether the first line that holds anything but whitespace is "Heading".
inline bool _starts_with_heading(QStringView text)
{
    for (const QStringView line : text.tokenize(u'\n')) {
        const QStringView trimmed_line = trimmed_view(line);
        if (!trimmed_line.isEmpty())
            return trimmed_line == u"Heading";
    }
    return false;
}

/// What a file of @p text gives when it is read in pieces that end at line
/// feeds, here a line at a time: the index, or the failure's message.
inline std::optional<QString> _read_by_lines(QStringView text, BinIndex& index)
{
    try {
        BinFileParser parser;
        index = fed_by_lines(text, parser);
    } catch (const KestrinError& error) {
        return error.message();
    }
    return std::nullopt;
}

inline void _check(QStringView text)
{
    // A file is read in pieces that end at line feeds: the text fed a line at
    // a time gives the same index, or fails with the same message (an ALE,
    // kept whole until its end, as well as a tab-delimited table).
    BinIndex pieces;
    const std::optional<QString> pieces_failure = _read_by_lines(text, pieces);

    BinIndex index;
    try {
        index = parse_bin_text(text);
    } catch (const KestrinError& error) {
        const QString message = error.message();
        KESTRIN_FUZZ_CHECK(pieces_failure == message, message + QStringLiteral(" / ") + pieces_failure.value_or(QString()));
        if (text.isEmpty())
            KESTRIN_FUZZ_CHECK(message == u"Empty bin file", message);
        else if (message.startsWith(u"The ALE bin file"))
            KESTRIN_FUZZ_CHECK(_starts_with_heading(text), message);
        else
            KESTRIN_FUZZ_CHECK(message == u"Could not find 'Name' column in bin file", message);
        return;
    }
    KESTRIN_FUZZ_CHECK(!text.isEmpty());
    KESTRIN_FUZZ_CHECK(!pieces_failure, *pieces_failure);

    std::size_t clips = 0;
    for (const BinIndex::Entry& entry : index.entries()) {
        KESTRIN_FUZZ_CHECK(!entry.clips.empty(), entry.key);
        KESTRIN_FUZZ_CHECK(index.find(entry.key) == &entry.clips, entry.key);
        for (const BinClip& clip : entry.clips) {
            KESTRIN_FUZZ_CHECK(trimmed_view(clip.name).size() == clip.name.size(), clip.name);
            KESTRIN_FUZZ_CHECK(trimmed_view(clip.tape).size() == clip.tape.size(), clip.tape);
            KESTRIN_FUZZ_CHECK(!clip.name.contains(u'\t') && !clip.name.contains(u'\n'), clip.name);
            KESTRIN_FUZZ_CHECK(!clip.tape.contains(u'\t') && !clip.tape.contains(u'\n'), clip.tape);
            const QString key = unicode_lower(get_base_name(clip.name));
            KESTRIN_FUZZ_CHECK(key == entry.key, clip.name + QStringLiteral(" filed under ") + entry.key);
            ++clips;
        }
    }
    KESTRIN_FUZZ_CHECK(clips == index.clip_count());
    // At most one clip per line after the header.
    KESTRIN_FUZZ_CHECK(qsizetype(clips) <= text.count(u'\n'));

    KESTRIN_FUZZ_CHECK(pieces.entries().size() == index.entries().size());
    for (std::size_t i = 0; i < index.entries().size(); ++i) {
        const BinIndex::Entry& entry = index.entries()[i];
        KESTRIN_FUZZ_CHECK(pieces.entries()[i].key == entry.key && pieces.entries()[i].clips == entry.clips, entry.key);
    }
}

} // namespace bin_properties

/// @brief The properties this target checks, for one input.
inline void check_bin_input(const std::uint8_t* data, std::size_t size)
{
    using namespace bin_properties;

    _check(decoded_text(bytes_of(data, size)));
    _check(raw_utf16(data, size));
}

} // namespace kestrin::fuzz
