#pragma once

// The pattern tables that define the clip-name rules of clip_names.h. The
// operations there give exactly the tables' results by reading the end of a
// name by hand; the programs never compile these patterns. The tests do
// (library kestrin_reference_patterns), to hold the hand evaluation to them.

#include <QRegularExpression>

#include <array>

namespace kestrin {

/// @brief One row of VERSION_PATTERNS: a compiled pattern and the number of
/// its capturing group that holds the digits.
struct VersionPattern {
    QRegularExpression pattern;
    int digit_group;
};

/// @brief Patterns for extract_version_number, tried in order.
extern const std::array<VersionPattern, 7> VERSION_PATTERNS;
/// @brief Patterns for get_base_name, tried in order (all case-insensitive).
extern const std::array<QRegularExpression, 6> VERSION_STRIP_PATTERNS;
/// @brief Patterns for extract_version_string; group 1 is the token.
extern const std::array<QRegularExpression, 6> VERSION_EXTRACT_PATTERNS;
/// @brief The two patterns of normalising, without flags: a final dot and
/// zeros ("\.0+$") and a final frame range ("\.\[[\d\-]+\]?$").
extern const QRegularExpression ZERO_FRAME_SUFFIX_PATTERN;
extern const QRegularExpression FRAME_RANGE_SUFFIX_PATTERN;

} // namespace kestrin
