#pragma once

// The small scanners that the hand-written line matchers of the EDL readers
// share: each takes a line and a position and gives the position after what
// it skipped. Whitespace is our whitespace set, a digit what is_digit says.

#include "common/text_rules.h"

#include <QLatin1StringView>
#include <QStringView>

namespace kestrin::line_scan {

struct CodePoint {
    char32_t value;
    qsizetype length; // in UTF-16 code units
};

/// @brief The code point at @p i. Regular expressions see code points: a
/// digit beyond the BMP (such as U+1D7CE) is one \d, written as two code
/// units; a lone surrogate is one code point of its own.
inline CodePoint code_point_at(QStringView s, qsizetype i) noexcept
{
    const char16_t c = s[i].unicode();
    if (c < 0xD800) [[likely]]
        return {c, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
        return {QChar::surrogateToUcs4(c, s[i + 1].unicode()), 2};
    return {c, 1};
}

/// @brief Past the whitespace at @p i. Every whitespace character lies in
/// the BMP, so whitespace is one code unit.
inline qsizetype skip_whitespace(QStringView s, qsizetype i) noexcept
{
    while (i < s.size() && is_whitespace(s[i]))
        ++i;
    return i;
}

/// @brief Past everything up to the next whitespace.
inline qsizetype skip_non_whitespace(QStringView s, qsizetype i) noexcept
{
    while (i < s.size() && !is_whitespace(s[i]))
        ++i;
    return i;
}

inline bool is_ascii_digit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

inline bool is_capital(QChar c) noexcept { return c >= u'A' && c <= u'Z'; }

/// @brief Past the digits at @p i (of any script).
inline qsizetype skip_digits(QStringView s, qsizetype i) noexcept
{
    while (i < s.size() && is_ascii_digit(s[i].unicode()))
        ++i;
    while (i < s.size() && s[i].unicode() >= 0x80) { // digits of other scripts
        const CodePoint c = code_point_at(s, i);
        if (!is_digit(c.value))
            return i;
        i += c.length;
        while (i < s.size() && is_ascii_digit(s[i].unicode()))
            ++i;
    }
    return i;
}

/// @brief One digit at @p i: its end, or -1.
inline qsizetype digit_end(QStringView s, qsizetype i) noexcept
{
    if (i >= s.size())
        return -1;
    const CodePoint c = code_point_at(s, i);
    return is_digit(c.value) ? i + c.length : -1;
}

/// @brief Four pairs of digits joined by ":" or ";" (drop-frame lists
/// write ";") at @p i: its end, or -1. @p semicolon, when given, tells
/// whether a ";" joined them.
inline qsizetype loose_timecode_end(QStringView s, qsizetype i, bool* semicolon = nullptr) noexcept
{
    bool any_semicolon = false;
    for (int pair = 0; pair < 4; ++pair) {
        if (pair > 0) {
            if (i >= s.size() || (s[i] != u':' && s[i] != u';'))
                return -1;
            any_semicolon = any_semicolon || s[i] == u';';
            ++i;
        }
        for (int digit = 0; digit < 2; ++digit) {
            i = digit_end(s, i);
            if (i < 0)
                return -1;
        }
    }
    if (semicolon)
        *semicolon = any_semicolon;
    return i;
}

/// @brief @p word (lower-case ASCII letters and punctuation) at @p i,
/// ignoring case: its end, or -1. None of these letters has a case partner
/// outside ASCII under Unicode case folding.
inline qsizetype caseless_word_end(QStringView s, qsizetype i, QLatin1StringView word) noexcept
{
    if (s.size() - i < word.size())
        return -1;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t expected = char16_t(word[k].unicode());
        const char16_t actual = s[i + k].unicode();
        const bool letter = expected >= u'a' && expected <= u'z';
        if (actual != expected && !(letter && actual == expected - 0x20))
            return -1;
    }
    return i + word.size();
}

} // namespace kestrin::line_scan
