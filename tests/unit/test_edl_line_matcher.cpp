// The reader matches lines by hand for speed; the regular expressions stay
// the reference. These tests feed both the same lines, many of them made at
// random (with a fixed seed) around the interesting cases, and ask for the
// same answer and the same groups.

#include "common/text_rules.h"
#include "files/edl_line_matcher.h"
#include "tests/reference/event_pattern.h"
#include "tests/support/unicode_digits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

const QRegularExpression& ax_pattern()
{
    static const QRegularExpression pattern = compile_pattern(u"^\\d+\\s+AX");
    return pattern;
}

const QRegularExpression& name_pattern()
{
    static const QRegularExpression pattern = compile_pattern(u"\\*\\s*FROM\\s+CLIP\\s+NAME:\\s*(.+)", true);
    return pattern;
}

std::string shown(const QString& line)
{
    std::string out;
    for (char32_t c : line.toUcs4()) {
        if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else
            out += "<U+" + QString::number(uint(c), 16).toUpper().toStdString() + ">";
    }
    return out;
}

/// Both matchers on one line; returns false (after reporting) when they differ.
bool agree(const QString& line)
{
    EventLineMatch hand;
    const bool hand_event = match_event_line(line, &hand);
    const QRegularExpressionMatch reference = EVENT_PATTERN.match(line);
    EXPECT_EQ(hand_event, reference.hasMatch()) << "event pattern on [" << shown(line) << "]";
    if (hand_event != reference.hasMatch())
        return false;
    if (hand_event) {
        const QStringView groups[] = {hand.event, hand.reel, hand.tracks, hand.transition, hand.src_in, hand.src_out,
            hand.rec_in, hand.rec_out};
        for (int g = 1; g <= 8; ++g) {
            // An optional group that took no part has no start.
            const QString expected = reference.capturedStart(g) < 0 ? QString() : reference.captured(g);
            EXPECT_EQ(groups[g - 1].toString(), expected) << "group " << g << " of [" << shown(line) << "]";
            if (groups[g - 1] != expected)
                return false;
        }
    }

    const bool hand_ax = is_ax_event_line(line);
    EXPECT_EQ(hand_ax, ax_pattern().match(line).hasMatch()) << "AX pattern on [" << shown(line) << "]";
    if (hand_ax != ax_pattern().match(line).hasMatch())
        return false;
    // The reader tells an AX event line of a trimmed line by its reel.
    if (hand_event && trimmed_view(line).size() == line.size()) {
        EXPECT_EQ(hand_ax, hand.reel.startsWith(u"AX")) << "AX reel of [" << shown(line) << "]";
        if (hand_ax != hand.reel.startsWith(u"AX"))
            return false;
    }

    QStringView name;
    const bool hand_name = find_clip_name_comment(line, &name);
    const QRegularExpressionMatch name_reference = name_pattern().match(line);
    EXPECT_EQ(hand_name, name_reference.hasMatch()) << "name comment in [" << shown(line) << "]";
    if (hand_name != name_reference.hasMatch())
        return false;
    if (hand_name) {
        EXPECT_EQ(name.toString(), name_reference.captured(1)) << "name comment in [" << shown(line) << "]";
        if (name != name_reference.captured(1))
            return false;
    }
    return true;
}

/// Lines are built and mutated as code points, so that a digit beyond the
/// BMP is never cut in half.
using Points = std::u32string;

QString to_qstring(const Points& points) { return QString::fromUcs4(points.data(), qsizetype(points.size())); }

class LineMaker {
public:
    explicit LineMaker(std::uint32_t seed) : random_(seed) {}

    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[random_() % N];
    }

    bool chance(unsigned percent) { return random_() % 100 < percent; }

    Points separator()
    {
        static const Points SEPARATORS[] = {U" ", U"  ", U"\t", U"     ", U"\u001F", U"\u00A0", U"\u3000", U" \t",
            U"\u2000", U"\u0085", U"", U"\u200B"};
        // Mostly plain ones; now and then none or a non-whitespace look-alike.
        return chance(92) ? Points(chance(50) ? U" " : U"  ") : pick(SEPARATORS);
    }

    Points digit()
    {
        static const char32_t DIGITS[] = {U'0', U'1', U'5', U'9', U'\u0660', U'\u0669', U'\u0966', U'\uFF10',
            U'\U0001D7CE', U'\U000104A0', U'a', U':', U'\u00B2'};
        return Points(1, chance(97) ? char32_t(U'0' + random_() % 10) : pick(DIGITS));
    }

    Points timecode()
    {
        Points tc;
        for (int pair = 0; pair < 4; ++pair) {
            if (pair > 0)
                tc += chance(99) ? U':' : (chance(50) ? U';' : U'.');
            const int digits = chance(99) ? 2 : int(random_() % 4);
            for (int d = 0; d < digits; ++d)
                tc += digit();
        }
        if (chance(3))
            tc += chance(50) ? digit() : Points(U"x");
        return tc;
    }

    Points event_line()
    {
        static const Points EVENTS[] = {U"001", U"1", U"000183", U"9999", U"\u0660\u0661", U"\U0001D7CF", U"01a",
            U"", U"M2", U"*", U"001.", U"１"};
        static const Points REELS[] = {U"A001C003", U"R1", U"AX", U"AXE", U"ax", U"BL", U"V", U"C", U"VA", U"KEY",
            U"001", U"00:00:10:00", U"*", U"Café", U"R\u0000", U"\u00E9", U"ZZ100_50", U"A", U"\U0001F3AC"};
        static const Points CODES[] = {U"V", U"A", U"AA", U"VA", U"C", U"VC", U"A2", U"B", U"AA/V", U"v", U"VKEY",
            U"CUT", U"X", U"KEY", U"D", U"W001", U"030", U"\uFF36", U"AVC", U"CA", U"AX", U"VAX", U"Z"};
        Points line;
        if (chance(20))
            line += separator();
        line += chance(85) ? Points(U"0") + digit() + digit() : pick(EVENTS);
        line += separator();
        line += pick(REELS);
        line += separator();
        const int codes = chance(95) ? int(random_() % 3) : 3;
        for (int k = 0; k < codes; ++k) {
            line += pick(CODES);
            line += separator();
        }
        const int timecodes = chance(95) ? 4 : int(random_() % 6);
        for (int k = 0; k < timecodes; ++k) {
            if (k > 0)
                line += separator();
            line += timecode();
        }
        if (chance(30))
            line += chance(50) ? Points(U" 020") : separator() + Points(U"* FROM CLIP NAME: x");
        return line;
    }

    Points comment_line()
    {
        static const Points WORDS[][3] = {{U"FROM", U"from", U"FrOm"}, {U"CLIP", U"clip", U"cLiP"},
            {U"NAME:", U"name:", U"NAME"}};
        static const Points NOISE[] = {U"", U"*", U"NOTE ", U"* TO CLIP NAME: y ", U"** ", U"*FROM CLIP",
            U"\u212A", U"\u017F", U"\u0130", U"\u0131"};
        static const Points VALUES[] = {U"SH010_v001", U"", U" ", U"...", U"name .", U"a.b..", U"* FROM CLIP NAME: z",
            U"\u00E9 ", U"\u3000x\u3000", U"\u0000"};
        Points line = pick(NOISE);
        line += U'*';
        if (chance(50))
            line += separator();
        for (int w = 0; w < 3; ++w) {
            line += chance(90) ? WORDS[w][random_() % 2] : WORDS[w][2];
            if (w < 2)
                line += separator();
        }
        if (chance(60))
            line += separator();
        line += pick(VALUES);
        if (chance(20))
            line += pick(NOISE);
        return line;
    }

    /// A few random edits: insert, delete or replace code points.
    Points mutate(Points line)
    {
        static const char32_t ALPHABET[] = {U'0', U'7', U':', U' ', U'\t', U'V', U'A', U'C', U'X', U'K', U'*',
            U'a', U'v', U'\u001F', U'\u0660', U'\U0001D7CE', U'\u212A', U'F', U'R', U'O', U'M', U'N', U'E', U'.',
            U'\u00A0', U'\u0000', U';'};
        const int edits = 1 + int(random_() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = line.empty() ? 0 : random_() % (line.size() + 1);
            switch (random_() % 3) {
            case 0:
                line.insert(line.begin() + std::ptrdiff_t(at), pick(ALPHABET));
                break;
            case 1:
                if (at < line.size())
                    line.erase(at, 1);
                break;
            default:
                if (at < line.size())
                    line[at] = pick(ALPHABET);
                break;
            }
        }
        return line;
    }

private:
    std::mt19937 random_;
};

} // namespace

TEST(EdlLineMatcher, AgreesWithTheExpressionsOnTheDocumentedLines)
{
    const QString tc = u" 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs;
    const QString lines[] = {
        u"001  A001C003 V     C       "_qs + tc, u"010  R1 VA KEY"_qs + tc, u"009  R1 X"_qs + tc, u"025  R1 V"_qs + tc,
        u"008  R1 C"_qs + tc, u"011  R1 VC"_qs + tc, u"007  R1 "_qs + tc, u"007  R1"_qs + tc, u"002  R1 V D 030"_qs + tc,
        u"013  R1 V W001"_qs + tc, u"015  R1 V c"_qs + tc, u"016  R1 v C"_qs + tc,
        u"017  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:000"_qs,
        u"018  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00"_qs, u"019  R1 V C 00:00:10;00 00:00:15:00 01:00:00:00 01:00:05:00"_qs,
        u"001\tA001C003\tV\tC\t00:00:10:00\t00:00:15:00\t01:00:00:00\t01:00:05:00"_qs,
        u"002  AX       V     C       "_qs + tc, u"* FROM CLIP NAME: SH010_COMP_v012.0000"_qs,
        u"*from clip name:  sh030_comp_v003..."_qs, u"* FROM CLIP NAME:"_qs, u"* FROM CLIP NAME: name ."_qs,
        u"*FROM CLIP NAME:  ZZ100_501 (LAY3) "_qs, u"M2   R1       050.0                00:00:10:00"_qs, QString(),
        // Both take a line with a fifth timecode for an event line, which
        // ends a look-ahead; the reader's loop passes it over (as an "AX"
        // line), so that the fifth field is never dropped unseen.
        u"021  R1 V C"_qs + tc + u" 00:00:05:00"_qs,
    };
    for (const QString& line : lines)
        EXPECT_TRUE(agree(line));
}

TEST(EdlLineMatcher, AgreesWithTheExpressionsOnGeneratedLines)
{
    LineMaker maker(0x6b657374);
    int event_matches = 0;
    int name_matches = 0;
    int failures = 0;
    const int rounds = 60000;
    for (int round = 0; round < rounds && failures < 10; ++round) {
        Points line = round % 3 == 2 ? maker.comment_line() : maker.event_line();
        if (maker.chance(40))
            line = maker.mutate(line);
        const QString text = to_qstring(line);
        failures += agree(text) ? 0 : 1;
        // The reader gives trimmed lines; check those too.
        const QString trimmed_text = trimmed(text);
        if (trimmed_text != text)
            failures += agree(trimmed_text) ? 0 : 1;
        EventLineMatch ignored;
        QStringView name;
        event_matches += match_event_line(text, &ignored) ? 1 : 0;
        name_matches += find_clip_name_comment(text, &name) ? 1 : 0;
    }
    // The generator is meant to land on both sides of each pattern.
    EXPECT_GT(event_matches, 4000) << "of " << rounds;
    EXPECT_GT(name_matches, 4000) << "of " << rounds;
    std::printf("%d event lines, %d name comments matched\n", event_matches, name_matches);
}

TEST(EdlLineMatcher, AgreesWithTheExpressionsOnEveryDigit)
{
    // Every decimal digit that ICU or the pattern engine knows, and its
    // neighbours, in each place of a line where a digit is looked for. The
    // two libraries follow different Unicode versions: a line that begins
    // with a digit only ICU knows (Kawi digit zero, U+11F50) is no event line
    // to the pattern, and must be none to the matcher either.
    std::vector<char32_t> characters = test::every_known_digit();
    for (std::size_t i = 0, size = characters.size(); i < size; ++i) {
        characters.push_back(characters[i] + 1);
        characters.push_back(characters[i] - 1);
    }
    const QString tc = u"00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs;
    const QString shapes[] = {
        u"#01  R1 V C "_qs + tc, u"0#  R1 V C "_qs + tc, u"# R1 "_qs + tc, u"001  #R1 V C "_qs + tc,
        u"001  R1 # "_qs + tc, u"001  R1 V C #0:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs,
        u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:0#"_qs,
        u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00#"_qs, u"#  AX  V C "_qs + tc, u"# AX"_qs,
    };
    int failures = 0;
    for (const char32_t c : characters) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        for (const QString& shape : shapes) {
            failures += agree(QString(shape).replace(u'#', character)) ? 0 : 1;
            if (failures >= 10)
                return;
        }
    }
}
