#pragma once

// The text conventions every reader and name operation shares: one set of
// whitespace characters, trimming by it, Unicode full case mapping, and one
// definition of a decimal digit (category Nd) with its value.

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief True for exactly the 29 whitespace characters: U+0009..U+000D,
/// U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
/// U+2029, U+202F, U+205F and U+3000. All of them lie in the BMP.
constexpr bool is_whitespace(char32_t c) noexcept
{
    if (c <= 0x20)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C);
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
        || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

inline bool is_whitespace(QChar c) noexcept { return is_whitespace(char32_t(c.unicode())); }

/// @brief The text without whitespace at either end (a view into @p text).
QStringView trimmed_view(QStringView text) noexcept;

/// @brief The text without whitespace at either end.
QString trimmed(QStringView text);

/// @brief Unicode full lower-case mapping, root locale (ΑΣ gives ας; İ gives i̇).
QString unicode_lower(QStringView text);

/// @brief unicode_lower of @p text into @p out, reusing the room @p out has:
/// no allocation for a text that fits (nearly every name), where each call of
/// unicode_lower allocates. @p out must not share its text with another QString.
void unicode_lower_into(QStringView text, QString& out);

/// @brief Unicode full upper-case mapping, root locale (straße gives STRASSE).
QString unicode_upper(QStringView text);

/// @brief unicode_upper of @p text into @p out, as unicode_lower_into() does.
void unicode_upper_into(QStringView text, QString& out);

/// @brief is_digit of a character beyond ASCII (is_digit answers ASCII
/// itself and asks this for the rest).
bool is_digit_beyond_ascii(char32_t c) noexcept;

/// @brief True for a decimal digit (category Nd) as the regular-expression
/// engine's "\d" takes it. Both hand matchers (clip names, EDL lines) ask
/// this, so that they agree with the patterns that define them: the engine
/// may follow an older Unicode than ICU (PCRE2 10.42 follows Unicode 14,
/// ICU 72 Unicode 15, whose Kawi digits U+11F50..U+11F59 only ICU knows).
inline bool is_digit(char32_t c) noexcept
{
    return c < 0x80 ? c >= U'0' && c <= U'9' : is_digit_beyond_ascii(c);
}

/// @brief The value 0..9 of a decimal digit of any script (is_digit), or -1.
int digit_value(char32_t c) noexcept;

/// @brief Rewrites a pattern written in the conventions of our file formats
/// into one that PCRE2 reads the same way: "\s"/"\S" become our whitespace
/// class (PCRE2's Unicode \s misses U+001C..U+001F), "." becomes "[^\n]",
/// "$" becomes "\z" (PCRE2's $ also matches before a final LF). "\d" stays:
/// with Unicode properties on, it is category Nd.
QString rewrite_pattern(QStringView pattern);

/// @brief Compiles @p pattern (see rewrite_pattern) with Unicode properties,
/// optionally case-insensitive, and JIT-optimises it at once.
QRegularExpression compile_pattern(QStringView pattern, bool case_insensitive = false);

} // namespace kestrin
