#pragma once

// Deterministic Avid bin listings (tab-delimited text) for benchmarks, laid
// out as an editor's export is: a header row of column names, then one clip
// per row with timecodes, tracks and dates around the name and tape cells.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kestrin::bench {

/// @brief A bin table of @p rows clip rows under a header row, UTF-8, LF line
/// ends. Columns: Name, Duration, Start, End, Tracks, Tape, Video, Creation
/// Date, Comments. About two thirds of the rows are versions of VFX shots
/// (several versions per shot, so keys hold lists; tape mostly empty), the
/// rest camera clips whose tape is their roll. The same arguments give the
/// same bytes.
QByteArray generate_bin(std::size_t rows, std::uint32_t seed);

/// @brief The same header row and clip rows as generate_bin, as an ALE (Avid
/// Log Exchange): a "Heading" with its FIELD_DELIM, FPS and format lines, the
/// header row after "Column", the rows after "Data". Every row begins with an
/// empty Color cell, as an Avid export does.
QByteArray generate_ale(std::size_t rows, std::uint32_t seed);

} // namespace kestrin::bench
