// The clip-name operations read the end of a name by hand instead of running
// the pattern tables. These tests run the tables themselves, step by step as
// the rules state them (searches, substitutions), and require the same
// results for the worked examples, the edge cases and a large number of
// generated names built to hit every place where the two could part.

#include "versioning/clip_names.h"
#include "tests/reference/version_patterns.h"

#include "common/text_rules.h"
#include "tests/support/unicode_digits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

// ---------------------------------------------------------------------------
// The tables, run as written

QString reference_normalize(QStringView clip_name)
{
    QString name = trimmed(clip_name);
    while (name.endsWith(u'.'))
        name.chop(1);
    name.replace(ZERO_FRAME_SUFFIX_PATTERN, QString());
    name.replace(FRAME_RANGE_SUFFIX_PATTERN, QString());
    return name;
}

QString reference_base_name(QStringView clip_name)
{
    const QString name = reference_normalize(clip_name);
    for (const QRegularExpression& pattern : VERSION_STRIP_PATTERNS) {
        const QString result = QString(name).replace(pattern, QString());
        if (result != name)
            return result;
    }
    return name;
}

VersionNumber reference_version_number(QStringView clip_name)
{
    const QString name = reference_normalize(clip_name);
    for (const VersionPattern& row : VERSION_PATTERNS) {
        const QRegularExpressionMatch match = row.pattern.match(name);
        if (match.hasMatch())
            return VersionNumber::from_digits(match.capturedView(row.digit_group));
    }
    return {};
}

QString reference_version_string(QStringView clip_name)
{
    const QString name = reference_normalize(clip_name);
    for (const QRegularExpression& pattern : VERSION_EXTRACT_PATTERNS) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            return unicode_upper(match.capturedView(1));
    }
    return {};
}

int reference_compare_versions(QStringView version1, QStringView version2)
{
    static const QRegularExpression digit_run = compile_pattern(u"\\d+");
    const auto number = [](QStringView version) {
        const QRegularExpressionMatch match = digit_run.match(version);
        return match.hasMatch() ? VersionNumber::from_digits(match.capturedView(0)) : VersionNumber{};
    };
    const std::strong_ordering order = number(version1) <=> number(version2);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

/// Code points written out, so that failures show invisible characters.
std::string describe(QStringView text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x21 && u < 0x7F) {
            out += char(u);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<%04X>", unsigned(u));
            out += buffer;
        }
    }
    return out;
}

/// Every operation on @p name agrees with the tables; false (with a failure
/// recorded) at the first that does not.
bool agrees(QStringView name)
{
    const QString normalised = normalize_clip_name(name);
    const QString base = get_base_name(name);
    const VersionNumber number = extract_version_number(name);
    const QString version = extract_version_string(name);
    const auto [pair_base, pair_version] = get_clip_base_and_version(name);
    const ClipNameSplit split = split_clip_name(name);

    const QString expected_normalised = reference_normalize(name);
    const QString expected_base = reference_base_name(name);
    const VersionNumber expected_number = reference_version_number(name);
    const QString expected_version = reference_version_string(name);

    const bool same = normalised == expected_normalised && base == expected_base && number == expected_number
        && version == expected_version && pair_base == expected_base && pair_version == expected_version
        && split.base_name == expected_base && split.version_text() == expected_version
        && normalized_clip_name_view(name) == expected_normalised;
    EXPECT_TRUE(same) << "name " << describe(name) << "\n normalised " << describe(normalised) << " want "
                      << describe(expected_normalised) << "\n base " << describe(base) << " / "
                      << describe(pair_base) << " want " << describe(expected_base) << "\n number "
                      << number.to_string() << " want " << expected_number.to_string() << "\n version "
                      << describe(version) << " / " << describe(pair_version) << " want "
                      << describe(expected_version);
    return same;
}

QString from_code_point(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

/// Every code point but the surrogates, in order, in one text.
const QString& all_code_points()
{
    static const QString all = [] {
        std::u32string code_points;
        for (char32_t c = 0; c < 0x110000; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                code_points.push_back(c);
        return QString::fromUcs4(code_points.data(), qsizetype(code_points.size()));
    }();
    return all;
}

/// The code points of every match of @p pattern in @p text.
std::vector<char32_t> matched_code_points(const QRegularExpression& pattern, const QString& text)
{
    std::vector<char32_t> found;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext())
        for (const char32_t c : matches.next().capturedView(0).toUcs4())
            found.push_back(c);
    return found;
}

// The 29 whitespace characters, and characters next to them or once counted
// as whitespace (U+180E, U+200B, U+FEFF), which are not.
const std::vector<char32_t> WHITESPACE = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x85, 0xA0,
    0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
    0x202F, 0x205F, 0x3000};
const std::vector<char32_t> NEAR_WHITESPACE = {0x08, 0x0E, 0x1B, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x180E, 0x200B,
    0x2027, 0x202A, 0x205E, 0x2060, 0x3001, 0xFEFF};

// Digits of many scripts: ASCII, Arabic-Indic, Devanagari, fullwidth,
// mathematical (beyond the BMP), Adlam, and Kawi and Nag Mundari, which ICU
// knows as digits and an older PCRE2 does not: the hand evaluation must
// follow the engine. Then characters that look like digits and are not.
const std::vector<char32_t> DIGITS = {U'0', U'1', U'2', U'9', 0x0660, 0x0664, 0x06F7, 0x0966, 0x0967, 0x0E50,
    0xFF10, 0xFF11, 0xFF19, 0x1D7CE, 0x1D7D9, 0x1D7FF, 0x104A0, 0x1E950, 0x11F50, 0x11F59, 0x1E4F0};
const std::vector<char32_t> NON_DIGITS = {0x00B2, 0x00BD, 0x2160, 0x2460, 0x3007, 0x1F100, 0x20000, 0x2F800};

// ---------------------------------------------------------------------------
// A grammar of awkward names

class NameGrammar {
public:
    explicit NameGrammar(std::uint64_t seed) : state_(seed) { }

    QString next_name()
    {
        QString name;
        switch (below(10)) {
        case 0:
            // Character soup from the pieces the patterns look at.
            for (std::uint64_t n = below(14); n > 0; --n)
                name += piece();
            break;
        case 1:
            // Two tokens, the second perhaps with a tail.
            name = word() + separator() + v() + digits() + tail() + separator() + v() + digits() + tail();
            break;
        default:
            name = word();
            if (below(4) == 0)
                name += separator() + v() + digits() + tail();
            if (below(6) != 0)
                name += separator();
            if (below(8) != 0)
                name += v();
            name += digits();
            for (std::uint64_t n = below(4); n > 0; --n)
                name += tail();
            break;
        }
        if (below(5) == 0)
            name = whitespace() + name;
        if (below(5) == 0)
            name += below(2) == 0 ? whitespace() : QString(int(below(4)) + 1, u'.');
        if (below(8) == 0)
            name += piece();
        if (below(400) == 0) // a lone surrogate: the engine searches nothing
            name.insert(qsizetype(below(std::uint64_t(name.size()) + 1)), QChar(char16_t(below(2) ? 0xD800 : 0xDC00)));
        return name;
    }

private:
    std::uint64_t below(std::uint64_t bound)
    {
        // SplitMix64: small, fast and the same on every platform.
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (z ^ (z >> 31)) % bound;
    }

    template <typename T>
    const T& pick(const std::vector<T>& list) { return list[below(list.size())]; }

    QString digit()
    {
        if (below(3) == 0)
            return QStringLiteral("0");
        if (below(3) != 0)
            return QString(QChar(u'0' + int(below(10))));
        return from_code_point(below(12) == 0 ? pick(NON_DIGITS) : pick(DIGITS));
    }

    /// One to six digits, at times none.
    QString digits()
    {
        if (below(25) == 0)
            return {};
        QString run;
        for (std::uint64_t n = below(6) + 1; n > 0; --n)
            run += digit();
        return run;
    }

    QString v() { return below(2) == 0 ? QStringLiteral("v") : QStringLiteral("V"); }
    QString separator()
    {
        static const std::vector<QString> separators = {QStringLiteral("_"), QStringLiteral("."), QStringLiteral("_"), QStringLiteral("."), QStringLiteral("-"), QStringLiteral(""),
            QStringLiteral("__"), QStringLiteral(".."), QStringLiteral("_.")};
        return pick(separators);
    }

    QString whitespace() { return from_code_point(below(5) == 0 ? pick(NEAR_WHITESPACE) : pick(WHITESPACE)); }

    QString word()
    {
        static const std::vector<QString> words = {QStringLiteral(""), QStringLiteral("shot"), QStringLiteral("SH010_comp"), QStringLiteral("p26451_sc002_0030"),
            QStringLiteral("rev"), QStringLiteral("a"), QStringLiteral("stra\u00DFe"), QStringLiteral("\u4E2D\u6587"), QStringLiteral("\U0001F600"), QStringLiteral("\U00020000x"),
            QStringLiteral("v"), QStringLiteral("V_"), QStringLiteral("x.v"), QStringLiteral("."), QStringLiteral("0"), QStringLiteral("mov")};
        QString w = pick(words);
        if (below(6) == 0)
            w += whitespace() + pick(words);
        return w;
    }

    QString zeros() { return QStringLiteral(".") + QString(int(below(5)) + 1, u'0'); }

    /// A frame range, perhaps cut off, perhaps with other characters.
    QString frame_range()
    {
        QString range = QStringLiteral(".[") + digits();
        if (below(2) == 0)
            range += QStringLiteral("-") + digits();
        if (below(6) == 0)
            range += piece();
        if (below(3) != 0)
            range += QStringLiteral("]");
        if (below(5) == 0)
            range += QStringLiteral("]");
        return range;
    }

    QString tail()
    {
        switch (below(15)) {
        case 0:
            return zeros();
        case 1:
            return QStringLiteral(".") + digits();
        case 2:
        case 3:
            return frame_range();
        case 4:
            return QStringLiteral(".mov");
        case 5:
            return QStringLiteral(".v") + digits();
        case 6:
            return whitespace() + word();
        case 7:
            return QStringLiteral(".");
        case 8:
            return QStringLiteral(".[");
        case 9:
            return QStringLiteral("-") + digits();
        case 10:
            return QStringLiteral(".") + whitespace();
        case 11:
            // What normalising takes off uncovers what stood before it.
            return QStringLiteral(".") + (below(2) == 0 ? zeros() : frame_range());
        case 12:
            return frame_range() + zeros() + frame_range();
        default:
            return piece();
        }
    }

    QString piece()
    {
        switch (below(14)) {
        case 0:
        case 1:
            return v();
        case 2:
        case 3:
            return digit();
        case 4:
            return QStringLiteral("_");
        case 5:
        case 6:
            return QStringLiteral(".");
        case 7:
            return QStringLiteral("[");
        case 8:
            return QStringLiteral("]");
        case 9:
            return QStringLiteral("-");
        case 10:
            return whitespace();
        case 11:
            return QStringLiteral("0");
        case 12: {
            static const std::vector<QString> letters = {QStringLiteral("x"), QStringLiteral("\u00DF"), QStringLiteral("\u0130"), QStringLiteral("w"),
                QStringLiteral("\u1E7D"), QStringLiteral("\U0001D463"), QStringLiteral("\U0001F600"), QStringLiteral("\U00020001")};
            return pick(letters);
        }
        default:
            return from_code_point(pick(DIGITS));
        }
    }

    std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Cases

// The worked examples and the edge cases of the rules, as written.
const char16_t* const LISTED_NAMES[] = {
    u"p26451_sc002_0030_v014.0000", u"P26451_SC001_0010_V011.[1001-103", u"P26451_SC001_0010_V011.[1001-1030]",
    u"shot_v3", u"shot.V12", u"Shot_V007", u"shotv3", u"REV12", u"v12", u"shot", u"shot_v014.mov",
    u"shot.v014.mov", u"shot_v1.5", u"shot_v1...", u"shot..0000", u"shot_v014.0000.[1001-1030]", u"shot.00.00",
    u"shot_v2.v3", u"shot_v10.v3", u"a_v1.x_v2", u"shot_v3 final", u"shot-v3",
    u"", u"V3", u"_v2", u"shot_v014.[abc]", u"a_v1.b c", u"  Shot_V07  ", u"Shot_V07 .", u"shot v3",
    u"shot_v1.v22", u"shot_v007", u"shot_v7", u"shot.[1001-1030].0000", u"shot_v5.[1001-1030]]", u"....",
    u".0000", u"shot_v3.a\u001Fb", u"\u3000 Shot_V07\u00A0\t", u"shot_v\u0660\u0661\u0664",
    u"shot_v1.00", u"shot_v1.0.00", u"shot_v1.[-]", u"shot_v1.[]", u"shot_v1.[1]].0", u"shot_v1.[1].00",
    u"shot_v12.", u"shot_v12 ", u"_v.1", u"shot_v1.\U0001D7D9", u"x.v\U00011F50", u"x_v1.\U00011F50.0",
    // Normalising uncovers a dot, or a frame range followed by zeros.
    u"shot_v1..0000", u"shot_v1..[1-2]", u"shot_v1.[5]..00", u"shot_v1.[1-2].00.[3-4]", u"shot_v1.[1-2].00.[3-4",
};

TEST(ClipNamesDifferential, ListedNames)
{
    for (const char16_t* name : LISTED_NAMES)
        agrees(name);
}

TEST(ClipNamesDifferential, EveryDigitAndWhitespaceCharacterInEveryPlace)
{
    // Every character that either ICU or the pattern engine takes for a
    // digit, and its neighbours, and every whitespace character and its
    // neighbours, in each place of a name that a rule looks at.
    std::vector<char32_t> characters = test::every_known_digit();
    for (std::size_t i = 0, size = characters.size(); i < size; ++i) {
        characters.push_back(characters[i] + 1);
        if (characters[i] > 0)
            characters.push_back(characters[i] - 1);
    }
    characters.insert(characters.end(), WHITESPACE.begin(), WHITESPACE.end());
    characters.insert(characters.end(), NEAR_WHITESPACE.begin(), NEAR_WHITESPACE.end());
    characters.insert(characters.end(), NON_DIGITS.begin(), NON_DIGITS.end());

    const char16_t* const shapes[] = {u"shot_v#", u"shot.v1#", u"shot_v#4.0000", u"shot_v1.[10#1-20]",
        u"shot_v1.[#", u"shot_v14.#", u"shot_v1.#.mov", u"x_v1.#_v2", u"shot#v3", u"shot_v3#", u"#shot_v3#",
        u"shot_v0.0#", u"V#", u"shot_v1#.x"};
    for (const char32_t c : characters) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString character = from_code_point(c);
        for (const char16_t* shape : shapes) {
            if (!agrees(QString::fromUtf16(shape).replace(u'#', character)))
                return;
        }
    }
}

TEST(ClipNamesDifferential, OnlyVAndCapitalVSpellTheLetter)
{
    // The hand evaluation takes v and V alone for the letter of a token;
    // the case-insensitive engine must agree over the whole of Unicode.
    const std::vector<char32_t> letters = matched_code_points(compile_pattern(u"v", true), all_code_points());
    EXPECT_EQ(letters, (std::vector<char32_t>{U'V', U'v'}));
}

TEST(ClipNamesDifferential, GeneratedNames)
{
    // Two to three seconds in a debug build on a busy machine; searches
    // for new cases ran millions of names with other seeds.
    constexpr int COUNT = 60000;
    NameGrammar grammar(20240611);
    int versioned = 0;
    for (int n = 0; n < COUNT; ++n) {
        const QString name = grammar.next_name();
        if (!agrees(name))
            return;
        versioned += extract_version_string(name).isEmpty() ? 0 : 1;
    }
    // The grammar must reach both outcomes often, or it tests little.
    EXPECT_GT(versioned, COUNT / 4);
    EXPECT_LT(versioned, COUNT * 3 / 4);
}

TEST(ClipNamesDifferential, CompareVersions)
{
    // Version texts and texts that are not, against each other and against
    // generated names; the lone surrogates leave the engine nothing to find.
    std::vector<QString> special;
    for (const char16_t* text : {u"", u"V", u"V0", u"V014", u"V14", u"V\u0661\u0664", u"V\U0001D7D9\U0001D7DC",
             u"V\U00011F51", u"V2A3", u"x\u00B2", u"V2\xD800", u"\xDC00V3", u"V4\xD800\xD800"})
        special.push_back(QString::fromUtf16(text));
    NameGrammar grammar(7);
    std::vector<QString> generated;
    for (int n = 0; n < 400; ++n)
        generated.push_back(grammar.next_name());

    const auto check = [](const QString& left, const QString& right) {
        EXPECT_EQ(compare_versions(left, right), reference_compare_versions(left, right))
            << describe(left) << " vs " << describe(right);
    };
    for (const QString& left : special) {
        for (const QString& right : special)
            check(left, right);
        for (const QString& right : generated)
            check(left, right);
    }
    for (std::size_t i = 0; i + 1 < generated.size(); ++i)
        check(generated[i], generated[i + 1]);
}

} // namespace
