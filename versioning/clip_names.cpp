#include "versioning/clip_names.h"

#include "common/text_rules.h"

namespace kestrin {

// ---------------------------------------------------------------------------
// VersionNumber

VersionNumber VersionNumber::from_digits(QStringView digits)
{
    VersionNumber number;
    number.digits_.reserve(std::size_t(digits.size()));
    for (qsizetype i = 0; i < digits.size(); ++i) {
        char32_t c = digits[i].unicode();
        // Some Nd digits (mathematical, Adlam, ...) lie beyond the BMP.
        if (QChar::isHighSurrogate(c) && i + 1 < digits.size() && digits[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(digits[i], digits[i + 1]);
            ++i;
        }
        const int value = digit_value(c);
        if (value < 0)
            continue; // callers pass digit runs; anything else carries no value
        if (value == 0 && number.digits_.empty())
            continue; // leading zero
        number.digits_.push_back(char('0' + value));
    }
    return number;
}

std::string VersionNumber::to_string() const { return digits_.empty() ? std::string("0") : digits_; }

std::strong_ordering VersionNumber::operator<=>(const VersionNumber& other) const noexcept
{
    // Without leading zeros a longer run is the greater number.
    if (digits_.size() != other.digits_.size())
        return digits_.size() <=> other.digits_.size();
    const int order = digits_.compare(other.digits_);
    return order < 0 ? std::strong_ordering::less
        : order > 0  ? std::strong_ordering::greater
                     : std::strong_ordering::equal;
}

// ---------------------------------------------------------------------------
// Pattern tables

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

namespace {

const QRegularExpression& _zero_frame_suffix()
{
    static const QRegularExpression pattern = compile_pattern(u"\\.0+$");
    return pattern;
}

const QRegularExpression& _frame_range_suffix()
{
    static const QRegularExpression pattern = compile_pattern(u"\\.\\[[\\d\\-]+\\]?$");
    return pattern;
}

const QRegularExpression& _digit_run()
{
    static const QRegularExpression pattern = compile_pattern(u"\\d+");
    return pattern;
}

/// Substituting the empty text for every match of a pattern that ends at the
/// end of the text and cannot match the empty text removes exactly one
/// stretch: the one a search finds, from its start to the end. So the
/// substitution is the text cut where the search's match begins.
QStringView _without_final_match(QStringView text, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? text.first(match.capturedStart(0)) : text;
}

QStringView _normalized_view(QStringView clip_name)
{
    QStringView name = trimmed_view(clip_name);
    while (!name.isEmpty() && name.back() == u'.')
        name.chop(1);
    name = _without_final_match(name, _zero_frame_suffix());
    name = _without_final_match(name, _frame_range_suffix());
    return name;
}

} // namespace

// ---------------------------------------------------------------------------
// Operations

QString normalize_clip_name(QStringView clip_name) { return _normalized_view(clip_name).toString(); }

namespace {

QString _base_of_normalized(QStringView name)
{
    for (const QRegularExpression& pattern : VERSION_STRIP_PATTERNS) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            return name.first(match.capturedStart(0)).toString();
    }
    return name.toString();
}

QString _version_text_of_normalized(QStringView name)
{
    for (const QRegularExpression& pattern : VERSION_EXTRACT_PATTERNS) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            return unicode_upper(match.capturedView(1));
    }
    return {};
}

} // namespace

QString get_base_name(QStringView clip_name) { return _base_of_normalized(_normalized_view(clip_name)); }

VersionNumber extract_version_number(QStringView clip_name)
{
    const QStringView name = _normalized_view(clip_name);
    for (const VersionPattern& row : VERSION_PATTERNS) {
        const QRegularExpressionMatch match = row.pattern.match(name);
        if (match.hasMatch())
            return VersionNumber::from_digits(match.capturedView(row.digit_group));
    }
    return {};
}

QString extract_version_string(QStringView clip_name)
{
    return _version_text_of_normalized(_normalized_view(clip_name));
}

std::pair<QString, QString> get_clip_base_and_version(QStringView clip_name)
{
    // Both halves start from the same normalised name; normalise it once.
    const QStringView name = _normalized_view(clip_name);
    return {_base_of_normalized(name), _version_text_of_normalized(name)};
}

namespace {

VersionNumber _version_text_number(QStringView version)
{
    const QRegularExpressionMatch match = _digit_run().match(version);
    return match.hasMatch() ? VersionNumber::from_digits(match.capturedView(0)) : VersionNumber{};
}

} // namespace

int compare_versions(QStringView version1, QStringView version2)
{
    const std::strong_ordering order = _version_text_number(version1) <=> _version_text_number(version2);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace kestrin
