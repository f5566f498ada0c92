#include "tests/reference/version_patterns.h"

#include "common/text_rules.h"

namespace kestrin {

namespace {

VersionPattern _version_row(const char16_t* pattern, int digit_group, bool case_insensitive)
{
    return VersionPattern{compile_pattern(QStringView(pattern), case_insensitive), digit_group};
}

QRegularExpression _caseless(const char16_t* pattern)
{
    return compile_pattern(QStringView(pattern), true);
}

} // namespace

const std::array<VersionPattern, 7> VERSION_PATTERNS = {
    _version_row(u"[_.]([vV])(\\d{3,})(?:\\.\\d+|\\.\\[[\\d\\-]+\\])?(?:\\.0+)?$", 2, true),
    _version_row(u"[_.]([vV])(\\d{2,})(?:\\.\\d+|\\.\\[[\\d\\-]+\\])?(?:\\.0+)?$", 2, true),
    // The one row without the flag; its [vV] takes both letters all the same.
    _version_row(u"_[vV](\\d+)(?:\\.[^\\s]+)?$", 1, false),
    _version_row(u"\\.([vV])(\\d+)(?:\\.[^\\s]+)?$", 2, true),
    _version_row(u"_[vV](\\d+)$", 1, true),
    _version_row(u"\\.[vV](\\d+)$", 1, true),
    _version_row(u"[vV](\\d+)$", 1, true),
};

const std::array<QRegularExpression, 6> VERSION_STRIP_PATTERNS = {
    _caseless(u"[_.]v\\d+(?:\\.\\d+|\\.\\[[\\d\\-]+\\])?(?:\\.0+)?$"),
    _caseless(u"_v\\d+\\.[^\\s]+$"),
    _caseless(u"\\.v\\d+\\.[^\\s]+$"),
    _caseless(u"_v\\d+$"),
    _caseless(u"\\.v\\d+$"),
    _caseless(u"v\\d+$"),
};

// Each row is the strip row of the same number with the token made group 1,
// so both tables always decide by the same row at the same place.
const std::array<QRegularExpression, 6> VERSION_EXTRACT_PATTERNS = {
    _caseless(u"[_.](v\\d+)(?:\\.\\d+|\\.\\[[\\d\\-]+\\])?(?:\\.0+)?$"),
    _caseless(u"_(v\\d+)\\.[^\\s]+$"),
    _caseless(u"\\.(v\\d+)\\.[^\\s]+$"),
    _caseless(u"_(v\\d+)$"),
    _caseless(u"\\.(v\\d+)$"),
    _caseless(u"(v\\d+)$"),
};

// The two patterns of normalising, compiled without flags.
const QRegularExpression ZERO_FRAME_SUFFIX_PATTERN = compile_pattern(u"\\.0+$");
const QRegularExpression FRAME_RANGE_SUFFIX_PATTERN = compile_pattern(u"\\.\\[[\\d\\-]+\\]?$");

} // namespace kestrin
