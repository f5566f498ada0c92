#pragma once

// Every decimal digit that either Unicode library of the build knows: ICU's
// category Nd and the regular-expression engine's "\d". The two may follow
// different Unicode versions (PCRE2 10.42 Unicode 14, ICU 72 Unicode 15), and
// the hand matchers must agree with the patterns on the characters where
// they part.

#include "common/text_rules.h"

#include <QRegularExpression>
#include <QString>

#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrin::test {

/// @brief True when ICU puts @p c in category Nd.
inline bool icu_is_digit(char32_t c)
{
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

/// @brief The code points the engine's "\d" matches, in order.
inline std::vector<char32_t> engine_digits()
{
    std::u32string all;
    for (char32_t c = 0; c < 0x110000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    std::vector<char32_t> found;
    QRegularExpressionMatchIterator matches
        = compile_pattern(u"\\d+").globalMatch(QString::fromUcs4(all.data(), qsizetype(all.size())));
    while (matches.hasNext())
        for (const char32_t c : matches.next().capturedView(0).toUcs4())
            found.push_back(c);
    return found;
}

/// @brief Every digit of either library, in order, each once.
inline std::vector<char32_t> every_known_digit()
{
    std::vector<char32_t> digits = engine_digits();
    for (char32_t c = 0; c < 0x110000; ++c)
        if (icu_is_digit(c))
            digits.push_back(c);
    std::sort(digits.begin(), digits.end());
    digits.erase(std::unique(digits.begin(), digits.end()), digits.end());
    return digits;
}

} // namespace kestrin::test
