#pragma once

// The event line pattern that defines what the EDL reader takes for an event
// line. The reader matches lines by hand (edl_line_matcher.h) and never
// compiles it; the tests do (library kestrin_reference_patterns), to hold
// the hand matcher to it.

#include <QRegularExpression>

namespace kestrin {

/// @brief The event line pattern, matched at the start of a trimmed line.
extern const QRegularExpression EVENT_PATTERN;

} // namespace kestrin
