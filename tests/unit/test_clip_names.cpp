#include "versioning/clip_names.h"
#include "tests/reference/version_patterns.h"

#include "common/text_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kestrin;

namespace {

std::string utf8(QStringView text) { return text.toString().toStdString(); }

/// The first row of a pattern table that finds a match in @p text, counted
/// from 1; 0 when none does.
template <typename Table, typename Pattern>
int _deciding_row(const Table& table, QStringView text, Pattern pattern_of)
{
    for (std::size_t row = 0; row < table.size(); ++row)
        if (pattern_of(table[row]).match(text).hasMatch())
            return int(row) + 1;
    return 0;
}

int strip_row(QStringView text)
{
    return _deciding_row(VERSION_STRIP_PATTERNS, text, [](const QRegularExpression& p) -> const QRegularExpression& { return p; });
}

int extract_row(QStringView text)
{
    return _deciding_row(VERSION_EXTRACT_PATTERNS, text, [](const QRegularExpression& p) -> const QRegularExpression& { return p; });
}

int number_row(QStringView text)
{
    return _deciding_row(VERSION_PATTERNS, text, [](const VersionPattern& p) -> const QRegularExpression& { return p.pattern; });
}

struct NameCase {
    const char16_t* name;
    const char16_t* normalised;
    const char16_t* base;
    const char* number; // decimal, without leading zeros
    const char16_t* version;
    int table_row;  // row deciding in the strip and extract tables, 0 for none
    int number_row; // row of VERSION_PATTERNS giving the number, 0 for none
};

// The worked examples of how names split, each with the rows that decide.
const NameCase WORKED_EXAMPLES[] = {
    {u"p26451_sc002_0030_v014.0000", u"p26451_sc002_0030_v014", u"p26451_sc002_0030", "14", u"V014", 1, 1},
    {u"P26451_SC001_0010_V011.[1001-103", u"P26451_SC001_0010_V011", u"P26451_SC001_0010", "11", u"V011", 1, 1},
    {u"P26451_SC001_0010_V011.[1001-1030]", u"P26451_SC001_0010_V011", u"P26451_SC001_0010", "11", u"V011", 1, 1},
    {u"shot_v3", u"shot_v3", u"shot", "3", u"V3", 1, 3},
    {u"shot.V12", u"shot.V12", u"shot", "12", u"V12", 1, 2},
    {u"Shot_V007", u"Shot_V007", u"Shot", "7", u"V007", 1, 1},
    {u"shotv3", u"shotv3", u"shot", "3", u"V3", 6, 7},
    {u"REV12", u"REV12", u"RE", "12", u"V12", 6, 7},
    {u"v12", u"v12", u"", "12", u"V12", 6, 7},
    {u"shot", u"shot", u"shot", "0", u"", 0, 0},
    {u"shot_v014.mov", u"shot_v014.mov", u"shot", "14", u"V014", 2, 3},
    {u"shot.v014.mov", u"shot.v014.mov", u"shot", "14", u"V014", 3, 4},
    {u"shot_v1.5", u"shot_v1.5", u"shot", "1", u"V1", 1, 3},
    {u"shot_v1...", u"shot_v1", u"shot", "1", u"V1", 1, 3},
    {u"shot..0000", u"shot.", u"shot.", "0", u"", 0, 0},
    {u"shot_v014.0000.[1001-1030]", u"shot_v014.0000", u"shot", "14", u"V014", 1, 1},
    {u"shot.00.00", u"shot.00", u"shot.00", "0", u"", 0, 0},
    {u"shot_v2.v3", u"shot_v2.v3", u"shot_v2", "2", u"V3", 1, 3},
    {u"shot_v10.v3", u"shot_v10.v3", u"shot_v10", "10", u"V3", 1, 3},
    {u"a_v1.x_v2", u"a_v1.x_v2", u"a_v1.x", "1", u"V2", 1, 3},
    {u"shot_v3 final", u"shot_v3 final", u"shot_v3 final", "0", u"", 0, 0},
    {u"shot-v3", u"shot-v3", u"shot-", "3", u"V3", 6, 7},
};

// Edge cases beyond the worked examples; the rows are not checked here.
const NameCase EDGE_CASES[] = {
    {u"", u"", u"", "0", u"", 0, 0},
    {u"V3", u"V3", u"", "3", u"V3", 0, 0},
    {u"_v2", u"_v2", u"", "2", u"V2", 0, 0},
    // U+001F is whitespace: the tail after the dot may not contain it.
    {u"shot_v3.a\u001Fb", u"shot_v3.a\u001Fb", u"shot_v3.a\u001Fb", "0", u"", 0, 0},
    {u"a_v1.b c", u"a_v1.b c", u"a_v1.b c", "0", u"", 0, 0},
    // Trimming takes every whitespace character, not only spaces.
    {u"\u3000 Shot_V07\u00A0\t", u"Shot_V07", u"Shot", "7", u"V07", 0, 0},
    {u"\u2028shot_v3\u001C", u"shot_v3", u"shot", "3", u"V3", 0, 0},
    // The dot goes, the space that it uncovers stays: no version.
    {u"Shot_V07 .", u"Shot_V07 ", u"Shot_V07 ", "0", u"", 0, 0},
    {u"shot v3", u"shot v3", u"shot ", "3", u"V3", 0, 0},
    // A frame range of anything but digits and hyphens is an extension.
    {u"shot_v014.[abc]", u"shot_v014.[abc]", u"shot", "14", u"V014", 0, 0},
    {u"shot_v1.v22", u"shot_v1.v22", u"shot_v1", "22", u"V22", 0, 0},
    {u"shot_v007", u"shot_v007", u"shot", "7", u"V007", 0, 0},
    {u"shot_v0", u"shot_v0", u"shot", "0", u"V0", 0, 0},
    {u"shot.[1001-1030].0000", u"shot", u"shot", "0", u"", 0, 0},
    {u"shot_v5.[1001-1030]]", u"shot_v5.[1001-1030]]", u"shot", "5", u"V5", 0, 0},
    {u"....", u"", u"", "0", u"", 0, 0},
    {u".0000", u"", u"", "0", u"", 0, 0},
    // Digits of any script count, with their values.
    {u"shot_v\u0660\u0661\u0664", u"shot_v\u0660\u0661\u0664", u"shot", "14", u"V\u0660\u0661\u0664", 0, 0},
    {u"shot_v\u0967.[\u0967\u0966\u0966\u0967-\u0967\u0966\u0969\u0966]", u"shot_v\u0967", u"shot", "1", u"V\u0967", 0, 0},
    // Mathematical double-struck 1 and 2 lie beyond the BMP.
    {u"shot_v\U0001D7D9\U0001D7DA", u"shot_v\U0001D7D9\U0001D7DA", u"shot", "12", u"V\U0001D7D9\U0001D7DA", 0, 0},
    // Versions have no upper limit, and leading zeros do not count.
    {u"shot_v0000000000000000000000000012", u"shot_v0000000000000000000000000012", u"shot", "12",
     u"V0000000000000000000000000012", 0, 0},
    {u"shot_v1234567890123456789012345678901234567890", u"shot_v1234567890123456789012345678901234567890",
     u"shot", "1234567890123456789012345678901234567890", u"V1234567890123456789012345678901234567890", 0, 0},
    // Base names keep their case, including letters that upper-case to two.
    {u"stra\u00DFe_v2", u"stra\u00DFe_v2", u"stra\u00DFe", "2", u"V2", 0, 0},
};

void check_split(const NameCase& c)
{
    SCOPED_TRACE(utf8(c.name));
    EXPECT_EQ(utf8(normalize_clip_name(c.name)), utf8(c.normalised));
    EXPECT_EQ(utf8(get_base_name(c.name)), utf8(c.base));
    EXPECT_EQ(extract_version_number(c.name).to_string(), c.number);
    EXPECT_EQ(utf8(extract_version_string(c.name)), utf8(c.version));
    const auto [base, version] = get_clip_base_and_version(c.name);
    EXPECT_EQ(utf8(base), utf8(c.base));
    EXPECT_EQ(utf8(version), utf8(c.version));
}

} // namespace

TEST(ClipNames, WorkedExamples)
{
    for (const NameCase& c : WORKED_EXAMPLES) {
        check_split(c);
        const QString normalised = normalize_clip_name(c.name);
        SCOPED_TRACE(utf8(c.name));
        EXPECT_EQ(strip_row(normalised), c.table_row);
        EXPECT_EQ(extract_row(normalised), c.table_row);
        EXPECT_EQ(number_row(normalised), c.number_row);
    }
}

TEST(ClipNames, EdgeCases)
{
    for (const NameCase& c : EDGE_CASES)
        check_split(c);
}

TEST(ClipNames, OnlyTheThirdNumberRowIsCaseSensitive)
{
    for (std::size_t row = 0; row < VERSION_PATTERNS.size(); ++row) {
        const bool caseless = VERSION_PATTERNS[row].pattern.patternOptions().testFlag(
            QRegularExpression::CaseInsensitiveOption);
        EXPECT_EQ(caseless, row != 2) << "row " << row + 1;
    }
    for (const QRegularExpression& pattern : VERSION_STRIP_PATTERNS)
        EXPECT_TRUE(pattern.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    for (const QRegularExpression& pattern : VERSION_EXTRACT_PATTERNS)
        EXPECT_TRUE(pattern.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    // Its [vV] takes both letters all the same.
    EXPECT_EQ(number_row(u"shot_V3"), 3);
}

TEST(ClipNames, EveryDigitThePatternsReadHasAValue)
{
    // VersionNumber reads digit values through ICU; the patterns find digits
    // through PCRE2. Each character PCRE2 takes for a digit must have a value.
    const QRegularExpression digit = compile_pattern(u"^\\d$");
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        if (digit.match(QString::fromUcs4(&c, 1)).hasMatch()) {
            ASSERT_GE(digit_value(c), 0) << std::hex << unsigned(c);
        }
    }
}

TEST(ClipNames, StripAndExtractTablesAlwaysAgree)
{
    // Names assembled from the pieces that version tokens, tails and
    // whitespace are made of, from a fixed seed.
    const char16_t* const pieces[] = {u"shot", u"SH010", u"_", u".", u"v", u"V", u"3", u"014", u"0", u"00",
        u"\u0663", u"[", u"]", u"-", u"1001", u" ", u"\u001F", u"\u3000", u"x", u"mov", u"..", u"\u00DF",
        u"\U0001D7D9", u"\n"};
    std::uint64_t state = 20240611;
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (int n = 0; n < 30000; ++n) {
        QString name;
        const auto count = 1 + next(8);
        for (std::uint64_t k = 0; k < count; ++k)
            name += QStringView(pieces[next(std::size(pieces))]);
        SCOPED_TRACE(utf8(name));

        const QString normalised = normalize_clip_name(name);
        const int row = strip_row(normalised);
        ASSERT_EQ(extract_row(normalised), row);
        const QString base = get_base_name(name);
        const QString version = extract_version_string(name);
        ASSERT_TRUE(normalised.startsWith(base));
        ASSERT_EQ(!version.isEmpty(), base.size() < normalised.size());
        // All three tables find a version in the same names.
        ASSERT_EQ(number_row(normalised) != 0, row != 0);
        if (row != 0) {
            // Both tables decide at the same place.
            const QRegularExpressionMatch strip = VERSION_STRIP_PATTERNS[row - 1].match(normalised);
            const QRegularExpressionMatch extract = VERSION_EXTRACT_PATTERNS[row - 1].match(normalised);
            ASSERT_EQ(strip.capturedStart(0), extract.capturedStart(0));
            ASSERT_EQ(strip.capturedStart(0), base.size());
            ASSERT_EQ(unicode_upper(extract.capturedView(1)), version);
        }
    }
}

TEST(ClipNames, CompareVersions)
{
    struct Case {
        const char16_t* left;
        const char16_t* right;
        int expected;
    };
    const Case cases[] = {
        {u"", u"V1", -1},
        {u"V2", u"", 1},
        {u"", u"", 0},
        {u"V10", u"V9", 1}, // numbers, not text order
        {u"V9", u"V10", -1},
        {u"V014", u"V14", 0},
        {u"V007", u"V7", 0},
        {u"V0", u"", 0},
        {u"V", u"", 0},          // no digit counts as 0
        {u"V2A3", u"V3", -1},    // the first run of digits only
        {u"V\u0661\u0662", u"V12", 0},
        {u"V\u0661\u0663", u"V12", 1},
        {u"V0000000000000000000000000012", u"V12", 0},
        {u"V1000000000000000000000000000000000000000", u"V999999999999999999999999999999999999999", 1},
        {u"V999999999999999999999999999999999999999", u"V1000000000000000000000000000000000000000", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_versions(c.left, c.right), c.expected) << utf8(c.left) << " vs " << utf8(c.right);
}

TEST(ClipNames, VersionNumbersWithoutUpperLimit)
{
    const VersionNumber twelve = extract_version_number(u"shot_v12");
    EXPECT_EQ(extract_version_number(u"shot_v0000000000000000000000000012"), twelve);
    EXPECT_EQ(extract_version_number(u"shot_v\u0661\u0662"), twelve);

    const QString forty(40, u'1');
    const QString thirty_nine(39, u'9');
    const VersionNumber big = extract_version_number(QStringLiteral("shot_v") + forty);
    const VersionNumber smaller = extract_version_number(QStringLiteral("shot_v") + thirty_nine);
    EXPECT_GT(big, smaller);
    EXPECT_LT(smaller, big);
    EXPECT_GT(extract_version_number(u"shot_v10"), extract_version_number(u"shot_v9"));
    EXPECT_LT(extract_version_number(u"shot_v0"), extract_version_number(u"shot_v1"));

    EXPECT_TRUE(extract_version_number(u"shot").is_zero());
    EXPECT_TRUE(extract_version_number(u"shot_v000").is_zero());
    EXPECT_EQ(extract_version_number(u"shot_v000"), VersionNumber{});
    EXPECT_EQ(VersionNumber{}.to_string(), "0");
    EXPECT_EQ(VersionNumber::from_digits(u"00\u0967\u0966").to_string(), "10");
}
