#include "common/text_rules.h"
#include "tests/support/unicode_digits.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrin;

TEST(TextRules, WhitespaceIsExactlyTheTwentyNineCharacters)
{
    const char32_t expected[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
        0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
        0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    int count = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (is_whitespace(c)) {
            ASSERT_LT(count, 29);
            EXPECT_EQ(c, expected[count]) << std::hex << unsigned(c);
            ++count;
        }
    }
    EXPECT_EQ(count, 29);
}

TEST(TextRules, TrimmingUsesTheWholeSet)
{
    EXPECT_EQ(trimmed(u"\u001F\u3000 a b\u00A0\u2028\t"), u"a b");
    EXPECT_EQ(trimmed(u"\u200B x"), u"\u200B x"); // zero-width space is no whitespace
    EXPECT_EQ(trimmed(u" \t\n"), u"");
    EXPECT_EQ(trimmed(u""), u"");
}

TEST(TextRules, FullCaseMappings)
{
    EXPECT_EQ(unicode_upper(u"straße"), u"STRASSE");
    EXPECT_EQ(unicode_lower(u"ΑΣ"), u"ας");         // final sigma
    EXPECT_EQ(unicode_lower(u"ΑΣΑ"), u"ασα");
    EXPECT_EQ(unicode_lower(u"İ"), u"i\u0307");     // grows by one code unit
    EXPECT_EQ(unicode_upper(u"ŉ"), u"ʼN");
    EXPECT_EQ(unicode_lower(u"Shot_V007"), u"shot_v007");
    EXPECT_EQ(unicode_upper(u""), u"");
    // Beyond the BMP: Deseret capital and small letters.
    EXPECT_EQ(unicode_lower(u"\U00010400"), u"\U00010428");
}

// The mappings into a reused buffer give what the allocating ones give,
// whatever the buffer held before: longer, shorter, ASCII or not.
TEST(TextRules, MappingsIntoABufferMatchTheAllocatingOnes)
{
    QString lowered = QStringLiteral("a much longer text held before");
    QString uppered = lowered;
    for (const char16_t* text : {u"Shot_V007", u"straße", u"ΑΣ", u"İx", u"", u"ŉ", u"\U00010400b", u"LONGER_NAME_V1"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        unicode_lower_into(text, lowered);
        unicode_upper_into(text, uppered);
        EXPECT_EQ(lowered, unicode_lower(text));
        EXPECT_EQ(uppered, unicode_upper(text));
    }
}

TEST(TextRules, DigitValuesOfAnyScript)
{
    EXPECT_EQ(digit_value(U'7'), 7);
    EXPECT_EQ(digit_value(U'\u0663'), 3);      // Arabic-Indic three
    EXPECT_EQ(digit_value(U'\u096F'), 9);      // Devanagari nine
    EXPECT_EQ(digit_value(U'\U0001D7D8'), 0);  // mathematical double-struck zero
    EXPECT_EQ(digit_value(U'\u00B2'), -1);     // superscript two is No, not Nd
    EXPECT_EQ(digit_value(U'\u2163'), -1);     // roman numeral four is Nl
    EXPECT_EQ(digit_value(U'a'), -1);
}

TEST(TextRules, ADigitIsWhatThePatternsTakeForOne)
{
    // One definition for every hand matcher: the engine's "\d", even where
    // ICU knows a newer Unicode (Kawi digits are Nd in Unicode 15 alone).
    const std::vector<char32_t> engine = test::engine_digits();
    for (const char32_t c : test::every_known_digit()) {
        const bool engine_digit = std::binary_search(engine.begin(), engine.end(), c);
        EXPECT_EQ(is_digit(c), engine_digit) << std::hex << unsigned(c);
        EXPECT_EQ(digit_value(c) >= 0, engine_digit) << std::hex << unsigned(c);
        if (engine_digit) {
            EXPECT_EQ(digit_value(c), u_charDigitValue(UChar32(c))) << std::hex << unsigned(c);
        }
    }
    for (const char32_t c : {U'a', U'\u00B2', U'\u2163', U'\U0001F3AC', char32_t(0x10FFFF), char32_t(0x110000)})
        EXPECT_FALSE(is_digit(c)) << std::hex << unsigned(c);
}

TEST(TextRules, PatternsFollowOurConventions)
{
    // \s includes U+001F, which PCRE2's own \s misses.
    EXPECT_TRUE(compile_pattern(u"^a\\sb$").match(u"a\u001Fb").hasMatch());
    EXPECT_FALSE(compile_pattern(u"^a\\Sb$").match(u"a\u001Fb").hasMatch());
    EXPECT_TRUE(compile_pattern(u"^a[^\\s]b$").match(u"a.b").hasMatch());
    EXPECT_FALSE(compile_pattern(u"^a[^\\s]b$").match(u"a\u001Eb").hasMatch());
    // $ is the end of the text only, not before a final LF.
    EXPECT_FALSE(compile_pattern(u"b$").match(u"ab\n").hasMatch());
    // . is anything but LF (CR and U+2028 included).
    EXPECT_TRUE(compile_pattern(u"^a.b$").match(u"a\rb").hasMatch());
    EXPECT_TRUE(compile_pattern(u"^a.b$").match(u"a\u2028b").hasMatch());
    EXPECT_FALSE(compile_pattern(u"^a.b$").match(u"a\nb").hasMatch());
    // \d is any Nd digit; escaped dots and brackets stay literal.
    EXPECT_TRUE(compile_pattern(u"^\\.\\[[\\d\\-]+\\]$").match(u".[\u0661-2]").hasMatch());
    EXPECT_FALSE(compile_pattern(u"^\\.x$").match(u"ax").hasMatch());
    // A ] right after [ is a literal member of the class.
    EXPECT_TRUE(compile_pattern(u"^[]a]$").match(u"]").hasMatch());
    EXPECT_TRUE(compile_pattern(u"^v$", true).match(u"V").hasMatch());
    EXPECT_FALSE(compile_pattern(u"^v$", false).match(u"V").hasMatch());
}
