/*
 * Builds the event line pattern once, as a namespace-scope constant, through the shared pattern
 * compiler.
 */
#include "tests/reference/event_pattern.h"

#include "common/text_rules.h"

namespace kestrin {

// Eight groups: event digits, reel, optional V/A/C letters, optional capitals, then four
// two-digit-field timecodes.
const QRegularExpression EVENT_PATTERN = compile_pattern(
    u"^\\s*(\\d+)\\s+(\\S+)\\s+([VAC]+)?\\s*([A-Z]+)?\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+"
    u"(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2}:\\d{2})");

} // namespace kestrin
