#pragma once

// The colours that mark the rows of what the export changes, as plain
// values: the analysis list draws its rows in them (tag_colours), and the
// printed change list marks the same rows the same way.

#include "analysis/analysis_rows.h"

#include <cstdint>

namespace kestrin {

/// @brief A colour as red, green and blue, or none (the default of wherever
/// it is drawn).
struct RowRgb {
    bool set = false;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const RowRgb&) const = default;
};

/// @brief The background and text colours of a row with a tag.
struct RowColourPair {
    RowRgb background;
    RowRgb text;
};

/// @brief The colours of a row tagged @p tag: white on green for an update,
/// white on blue for a downgrade, grey text for a row that is skipped.
constexpr RowColourPair row_colours(RowTag tag) noexcept
{
    switch (tag) {
    case RowTag::matched: return {{true, 0x00, 0x75, 0x00}, {true, 0xFF, 0xFF, 0xFF}};
    case RowTag::downgrade: return {{true, 0x00, 0x4C, 0xA3}, {true, 0xFF, 0xFF, 0xFF}};
    case RowTag::skipped: return {{}, {true, 0x80, 0x80, 0x80}};
    case RowTag::none: break;
    }
    return {};
}

} // namespace kestrin
