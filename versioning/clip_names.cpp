#include "versioning/clip_names.h"

#include "common/text_rules.h"

#include <algorithm>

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
// The tables, evaluated by hand
//
// The tables of tests/reference/version_patterns.h define the rules; the operations below
// give exactly their results without running them, since a dozen
// regular-expression searches per name dominate a large conform. Every
// pattern ends in "$", so each one is decided by looking at the end of the
// name:
//
// - A substitution with the empty text removes one stretch, the one a search
//   finds, which runs to the end; its result is the text cut where the
//   leftmost match begins.
// - "[_.]v\d+(\.\d+|\.\[[\d\-]+\])?(\.0+)?$" (strip and extract row 1,
//   number rows 1 and 2) has no letter v after its token, so it can only
//   start one character before the last v or V of the text.
// - "_v\d+\.[^\s]+$" (rows 2 and 3, with "_" or ".") needs no whitespace
//   from its start to the end: its leftmost match is the first "_v" +
//   digits + "." + something after the last whitespace. The number rows 3
//   and 4 also take digits that end the text in place of the dot.
// - "v\d+$" and its separated forms take the digits that end the text.
// - Every digit run of a pattern is followed by something that is no digit
//   (a dot, a hyphen, a bracket) or by the end, so greedy runs take maximal
//   runs and no backtracking changes what they hold.
//
// A digit is is_digit: whatever "\d" takes in the engine that runs the
// tables (its Unicode version may differ from ICU's); letters v/V,
// separators, brackets, hyphens and zeros are ASCII; whitespace is
// is_whitespace, the class the tables are built with. The engine refuses to
// search text that is not valid UTF-16 (a lone surrogate): every search then
// finds nothing, and so does the evaluation below.

namespace {

constexpr bool _is_v(QChar c) noexcept { return c == u'v' || c == u'V'; }
constexpr bool _is_separator(QChar c) noexcept { return c == u'_' || c == u'.'; }

/// True when every surrogate of @p text stands in a pair.
bool _is_valid_utf16(QStringView text) noexcept
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c > 0xDBFF || i + 1 == size || !QChar::isLowSurrogate(text[i + 1].unicode()))
            return false;
        ++i;
    }
    return true;
}

// The helpers below take valid UTF-16 and positions between code points.

/// The length in code units of the digit at @p i, or 0 when none stands there.
qsizetype _digit_at(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return 0;
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c))
        return is_digit(QChar::surrogateToUcs4(c, text[i + 1].unicode())) ? 2 : 0;
    return is_digit(c) ? 1 : 0;
}

/// The length in code units of the digit that ends at @p end, or 0.
qsizetype _digit_before(QStringView text, qsizetype end)
{
    if (end <= 0)
        return 0;
    const char16_t c = text[end - 1].unicode();
    if (QChar::isLowSurrogate(c))
        return is_digit(QChar::surrogateToUcs4(text[end - 2].unicode(), c)) ? 2 : 0;
    return is_digit(c) ? 1 : 0;
}

/// A maximal run of digits: where it ends and how many digits it holds.
struct DigitRun {
    qsizetype end;
    qsizetype count;
};

DigitRun _digits_from(QStringView text, qsizetype begin)
{
    DigitRun run{begin, 0};
    while (const qsizetype size = _digit_at(text, run.end)) {
        run.end += size;
        ++run.count;
    }
    return run;
}

/// Where the maximal run of digits that ends at @p end begins.
qsizetype _digits_back(QStringView text, qsizetype end)
{
    while (const qsizetype size = _digit_before(text, end))
        end -= size;
    return end;
}

/// True when the text from @p i on is empty or a dot and ASCII zeros.
bool _is_zero_tail(QStringView text, qsizetype i)
{
    if (i == text.size())
        return true;
    if (text[i] != u'.' || i + 1 == text.size())
        return false;
    for (++i; i < text.size(); ++i)
        if (text[i] != u'0')
            return false;
    return true;
}

/// True when the text from @p i on is what row 1 allows behind its digits:
/// "(\.\d+|\.\[[\d\-]+\])?(\.0+)?" to the end. A dot and zeros alone is a
/// dot and digits.
bool _is_row1_tail(QStringView text, qsizetype i)
{
    if (i == text.size())
        return true;
    if (text[i] != u'.')
        return false;
    ++i;
    if (i < text.size() && text[i] == u'[') {
        qsizetype j = i + 1;
        while (j < text.size()) {
            if (text[j] == u'-')
                ++j;
            else if (const qsizetype size = _digit_at(text, j))
                j += size;
            else
                break;
        }
        if (j == i + 1 || j == text.size() || text[j] != u']')
            return false;
        return _is_zero_tail(text, j + 1);
    }
    const DigitRun run = _digits_from(text, i);
    return run.count > 0 && _is_zero_tail(text, run.end);
}

/// Trimming and dropping dots, which need no search; whether the engine
/// would search the result.
struct Normalized {
    QStringView text;
    bool searchable = true;
};

Normalized _normalized(QStringView clip_name)
{
    QStringView name = trimmed_view(clip_name);
    while (!name.isEmpty() && name.back() == u'.')
        name.chop(1);
    if (!_is_valid_utf16(name))
        return {name, false};

    // "\.0+$": the zeros that end the name, behind a dot.
    qsizetype zeros = name.size();
    while (zeros > 0 && name[zeros - 1] == u'0')
        --zeros;
    if (zeros < name.size() && zeros > 0 && name[zeros - 1] == u'.')
        name.truncate(zeros - 1);

    // "\.\[[\d\-]+\]?$": digits and hyphens that end the name, perhaps
    // before a closing bracket, behind a dot and an opening bracket.
    const qsizetype end = !name.isEmpty() && name.back() == u']' ? name.size() - 1 : name.size();
    qsizetype begin = end;
    while (begin > 0) {
        if (name[begin - 1] == u'-')
            --begin;
        else if (const qsizetype size = _digit_before(name, begin))
            begin -= size;
        else
            break;
    }
    if (begin < end && begin >= 2 && name[begin - 1] == u'[' && name[begin - 2] == u'.')
        name.truncate(begin - 2);
    return {name, true};
}

/// Where a row's leftmost match begins and the digits of its token; no
/// match when start is negative.
struct Token {
    qsizetype start = -1;
    QStringView digits;

    bool found() const noexcept { return start >= 0; }
};

/// Row 1 of every table: the separator before the last v, its digits and
/// the tail that may follow them; how many digits it needs.
Token _separated_token(QStringView name, qsizetype min_digits = 1)
{
    qsizetype v = name.size() - 1;
    while (v >= 0 && !_is_v(name[v]))
        --v;
    if (v < 1 || !_is_separator(name[v - 1]))
        return {};
    const DigitRun run = _digits_from(name, v + 1);
    if (run.count < min_digits || !_is_row1_tail(name, run.end))
        return {};
    return {v - 1, name.sliced(v + 1, run.end - v - 1)};
}

/// The leftmost "_v" + digits (with @p separator for "_") followed by a dot
/// and at least one character, all without whitespace to the end; with
/// @p digits_may_end, digits that end the name count too.
Token _leftmost_tailed_token(QStringView name, QChar separator, bool digits_may_end)
{
    qsizetype p = name.size();
    while (p > 0 && !is_whitespace(name[p - 1]))
        --p;
    for (; p + 2 < name.size(); ++p) {
        if (name[p] != separator || !_is_v(name[p + 1]))
            continue;
        const DigitRun run = _digits_from(name, p + 2);
        if (run.count == 0)
            continue;
        const bool dotted_tail = run.end + 1 < name.size() && name[run.end] == u'.';
        if (dotted_tail || (digits_may_end && run.end == name.size()))
            return {p, name.sliced(p + 2, run.end - p - 2)};
    }
    return {};
}

/// "v\d+$": the digits that end the name behind a v, the match beginning
/// at the v.
Token _final_token(QStringView name)
{
    const qsizetype digits = _digits_back(name, name.size());
    if (digits == name.size() || digits == 0 || !_is_v(name[digits - 1]))
        return {};
    return {digits - 1, name.sliced(digits)};
}

/// The row of the strip and extract tables that decides, evaluated in table
/// order: where its match begins (the base name ends there) and the digits
/// of the token that its group 1 holds.
Token _table_token(const Normalized& name)
{
    if (!name.searchable)
        return {};
    if (Token token = _separated_token(name.text); token.found())
        return token;
    if (Token token = _leftmost_tailed_token(name.text, u'_', false); token.found())
        return token;
    if (Token token = _leftmost_tailed_token(name.text, u'.', false); token.found())
        return token;
    // Rows 4 and 5 ("_v\d+$", "\.v\d+$") are row 1 without a tail and
    // never decide; row 6 takes a v and digits with no separator before it.
    return _final_token(name.text);
}

/// The digits of the first row of VERSION_PATTERNS that matches.
QStringView _number_digits(const Normalized& name)
{
    if (!name.searchable)
        return {};
    if (Token token = _separated_token(name.text, 3); token.found())
        return token.digits;
    if (Token token = _separated_token(name.text, 2); token.found())
        return token.digits;
    if (Token token = _leftmost_tailed_token(name.text, u'_', true); token.found())
        return token.digits;
    if (Token token = _leftmost_tailed_token(name.text, u'.', true); token.found())
        return token.digits;
    // Rows 5 to 7: the digits that end the name behind a v, separated or not.
    return _final_token(name.text).digits;
}

} // namespace

// ---------------------------------------------------------------------------
// Operations

QString ClipNameSplit::version_text() const
{
    // The v upper-cased and the digits as written: decimal digits have no case.
    if (version_digits.isEmpty())
        return {};
    QString text(version_digits.size() + 1, Qt::Uninitialized);
    QChar* out = text.data();
    *out++ = u'V';
    std::copy(version_digits.begin(), version_digits.end(), out);
    return text;
}

ClipNameSplit split_clip_name(QStringView clip_name)
{
    // The strip and extract tables decide by the same row at the same place.
    const Normalized name = _normalized(clip_name);
    const Token token = _table_token(name);
    return {token.found() ? name.text.first(token.start) : name.text, token.digits};
}

QStringView normalized_clip_name_view(QStringView clip_name) { return _normalized(clip_name).text; }

QString normalize_clip_name(QStringView clip_name) { return _normalized(clip_name).text.toString(); }

QString get_base_name(QStringView clip_name) { return split_clip_name(clip_name).base_name.toString(); }

VersionNumber extract_version_number(QStringView clip_name)
{
    return VersionNumber::from_digits(_number_digits(_normalized(clip_name)));
}

QString extract_version_string(QStringView clip_name) { return split_clip_name(clip_name).version_text(); }

std::pair<QString, QString> get_clip_base_and_version(QStringView clip_name)
{
    const ClipNameSplit split = split_clip_name(clip_name);
    return {split.base_name.toString(), split.version_text()};
}

namespace {

/// The value of the first run of digits of a version text ("\d+"), or 0.
VersionNumber _version_text_number(QStringView version)
{
    if (!_is_valid_utf16(version))
        return {};
    for (qsizetype i = 0; i < version.size(); ++i) {
        if (_digit_at(version, i) == 0) {
            if (QChar::isHighSurrogate(version[i].unicode()))
                ++i;
            continue;
        }
        return VersionNumber::from_digits(version.sliced(i, _digits_from(version, i).end - i));
    }
    return {};
}

} // namespace

int compare_versions(QStringView version1, QStringView version2)
{
    const std::strong_ordering order = _version_text_number(version1) <=> _version_text_number(version2);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace kestrin
