/*
 * Tests the EDL reader at three levels: parse_edl_text on a whole text, EdlParser fed the same
 * text in pieces, and read_edl on files written to a temporary folder. Event lines are checked
 * field by field and also against the reference EVENT_PATTERN, so the reader's own rules (the AX
 * reel, a fifth timecode) are kept apart from the pattern's. Further tests fix the TITLE:/FCM:
 * header rules, which code units end a line, how an event looks ahead for its name comment, NUL as
 * text, linear time on long lines, encodings and line ends, and error messages. The clip,
 * clip_names and PrintTo helpers give compact expectations and readable failures.
 */
#include "common/error.h"
#include "conform/conform.h"
#include "files/edl_reader.h"
#include "files/text_file.h"
#include "tests/reference/event_pattern.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kestrin;

namespace {

// Exactly four timecodes joined by single spaces; clip() splits its timecodes argument on spaces,
// so this default must keep that shape.
const QString TIMECODES = u"00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs;

// Builds an expected EdlClip in member order: event, reel, tracks, transition, src_in, src_out,
// rec_in, rec_out, clip name. For "00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00", src_in is
// 00:00:10:00 and rec_out is 01:00:05:00.
EdlClip clip(const char16_t* event, const char16_t* reel, const char16_t* tracks, const char16_t* transition,
    const char16_t* clip_name, const QString& timecodes = TIMECODES)
{
    // Indexes codes[0] to codes[3] unchecked, so the string must hold at least four
    // space-separated fields.
    const QStringList codes = timecodes.split(u' ');
    return {QString::fromUtf16(event), QString::fromUtf16(reel), QString::fromUtf16(tracks),
        QString::fromUtf16(transition), Timecode(codes[0]), Timecode(codes[1]), Timecode(codes[2]), Timecode(codes[3]),
        QString::fromUtf16(clip_name)};
}

// Comparing these vectors checks the event count and the name each event got, in document order.
std::vector<QString> clip_names(const EdlDocument& document)
{
    std::vector<QString> names;
    for (const EdlClip& c : document.events)
        names.push_back(c.clip_name);
    return names;
}

} // namespace

namespace kestrin {
// Declared in kestrin so that gtest finds it by argument-dependent lookup and prints a failing
// EdlClip as bar-separated fields.
void PrintTo(const EdlClip& c, std::ostream* out)
{
    *out << '{' << c.event.toStdString() << " | " << c.reel.toStdString() << " | " << c.tracks.toStdString() << " | "
         << c.transition.toStdString() << " | " << c.src_in.toStdString() << ' ' << c.src_out.toStdString() << ' '
         << c.rec_in.toStdString() << ' ' << c.rec_out.toStdString() << " | " << c.clip_name.toStdString() << '}';
}
} // namespace kestrin

// ---------------------------------------------------------------- event lines

struct EventLineCase {
    // Doubles as a rule: the reference check below tests its prefix ("AX", "a fifth timecode"), so
    // renaming a case can change what is expected.
    const char* name;
    QString line;
    // std::nullopt means the reader must give no event for the line.
    std::optional<EdlClip> expected;
};

TEST(EdlReader, EventLines)
{
    const QString tc = TIMECODES;
    const EventLineCase cases[] = {
        {"full line", u"001  A001C003 V     C        "_qs + tc, clip(u"001", u"A001C003", u"V", u"C", u"A001C003")},
        {"tracks and a long transition", u"010  R1 VA KEY "_qs + tc, clip(u"010", u"R1", u"VA", u"KEY", u"R1")},
        {"no tracks, transition X", u"009  R1 X "_qs + tc, clip(u"009", u"R1", u"V", u"X", u"R1")},
        {"tracks V, no transition", u"025  R1 V "_qs + tc, clip(u"025", u"R1", u"V", u"C", u"R1")},
        {"tracks C, no transition", u"008  R1 C "_qs + tc, clip(u"008", u"R1", u"C", u"C", u"R1")},
        {"tracks VC", u"011  R1 VC "_qs + tc, clip(u"011", u"R1", u"VC", u"C", u"R1")},
        {"neither, two spaces", u"007  R1  "_qs + tc, clip(u"007", u"R1", u"V", u"C", u"R1")},
        {"neither, tab and space", u"007  R1\t "_qs + tc, clip(u"007", u"R1", u"V", u"C", u"R1")},
        {"neither, single space", u"007  R1 "_qs + tc, std::nullopt},
        {"transition with a duration", u"002  R1 V D 030 "_qs + tc, std::nullopt},
        {"wipe code", u"013  R1 V W001 "_qs + tc, std::nullopt},
        {"lower-case transition", u"015  R1 V c "_qs + tc, std::nullopt},
        {"lower-case tracks", u"016  R1 v C "_qs + tc, std::nullopt},
        {"three timecodes", u"018  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00"_qs, std::nullopt},
        {"drop-frame semicolon", u"019  R1 V C 00:00:10;00 00:00:15:00 01:00:00:00 01:00:05:00"_qs, std::nullopt},
        {"a fourth timecode with a digit more", u"017  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:000"_qs,
         clip(u"017", u"R1", u"V", u"C", u"R1", u"00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs)},
        // A field the event would drop: the line is passed over instead.
        {"a fifth timecode", u"021  R1 V C "_qs + TIMECODES + u" 00:00:05:00"_qs, std::nullopt},
        {"a fifth timecode with semicolons", u"021  R1 V C "_qs + TIMECODES + u"\t01:00:05;00"_qs, std::nullopt},
        {"a fifth timecode run into text", u"021  R1 V C "_qs + TIMECODES + u" 00:00:05:00x"_qs, std::nullopt},
        {"text after the fourth", u"022  R1 V C "_qs + TIMECODES + u" 1.5 00:00:05:00"_qs,
         clip(u"022", u"R1", u"V", u"C", u"R1")},
        {"tabs everywhere", u"001\tA001C003\tV\tC\t00:00:10:00\t00:00:15:00\t01:00:00:00\t01:00:05:00"_qs,
         clip(u"001", u"A001C003", u"V", u"C", u"A001C003")},
        {"unit separator between fields", u"001\u001FR1\u001FV\u001FC\u001F"_qs + QString(tc).replace(u' ', u'\u001F'),
         clip(u"001", u"R1", u"V", u"C", u"R1")},
        // The two optional groups share one word as a backtracking engine does.
        {"tracks and transition written together", u"012  R1 VKEY "_qs + tc, clip(u"012", u"R1", u"V", u"KEY", u"R1")},
        {"three code words", u"020  R1 V C D "_qs + tc, std::nullopt},
        {"digits of other scripts", u"\u0660\u0661  R1 V C \u0660\u0660:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs,
         clip(u"\u0660\u0661", u"R1", u"V", u"C", u"R1", u"\u0660\u0660:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_qs)},
        {"motion effect", u"M2   R1       050.0                00:00:10:00"_qs, std::nullopt},
        {"AX reel", u"002  AX       V     C        "_qs + tc, std::nullopt},
        {"AX at the start of a longer reel", u"002  AXE V C "_qs + tc, std::nullopt},
        {"ax in lower case is a reel", u"002  ax V C "_qs + tc, clip(u"002", u"ax", u"V", u"C", u"ax")},
        {"reel that contains AX", u"002  BAX V C "_qs + tc, clip(u"002", u"BAX", u"V", u"C", u"BAX")},
    };
    for (const EventLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Surrounding whitespace goes with the trimming of the line.
        const EdlDocument document = parse_edl_text(u"  "_qs + c.line + u" \n"_qs);
        if (c.expected) {
            // ASSERT, because events[0] is read next.
            ASSERT_EQ(document.events.size(), 1u);
            EXPECT_EQ(document.events[0], *c.expected);
        } else {
            EXPECT_TRUE(document.events.empty());
        }
        // The reference expression agrees. The AX rule and the fifth
        // timecode are the loop's, not the pattern's: the pattern still
        // takes such a line for an event line, so that it ends the look-ahead
        // of the event before it (which never takes its name comment).
        const QString name = QString::fromLatin1(c.name);
        // The pattern must match when an event is expected, or when the case name starts with "AX"
        // or "a fifth timecode". "ax in lower case is a reel" starts with lower-case "ax", so its
        // match comes from its expected event instead.
        EXPECT_EQ(EVENT_PATTERN.match(c.line).hasMatch(),
                  c.expected.has_value() || name.startsWith(u"AX") || name.startsWith(u"a fifth timecode"));
    }
}

// ---------------------------------------------------------- worked example

TEST(EdlReader, WorkedExample)
{
    // The 002 line has reel AX, so it gives no event. Its comment TEMP_TITLE_v001 goes to no one,
    // since the AX line ends 001's look-ahead and 001 has already found its name. 003 has no
    // comment and keeps its reel. 004 passes over "* SOURCE FILE:" and takes the lower-case
    // comment without its trailing dots.
    const QString text = u"TITLE: REEL 1 LOCK\n"
                         u"FCM: NON-DROP FRAME\n"
                         u"\n"
                         u"001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"* FROM CLIP NAME: SH010_COMP_v012.0000\n"
                         u"002  AX       V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00\n"
                         u"* FROM CLIP NAME: TEMP_TITLE_v001\n"
                         u"003  B002C011 V     C        00:01:00:00 00:01:03:00 01:00:07:00 01:00:10:00\n"
                         u"004  SH030_PLATE V     C        00:00:00:00 00:00:04:00 01:00:10:00 01:00:14:00\n"
                         u"* SOURCE FILE: SH030_PLATE\n"
                         u"*from clip name:  sh030_comp_v003...\n"_qs;
    const EdlDocument document = parse_edl_text(text);
    EXPECT_EQ(document.title, u"REEL 1 LOCK");
    EXPECT_EQ(document.fcm, u"NON-DROP FRAME");
    // Only three events: the AX line is absent.
    const std::vector<EdlClip> expected = {
        clip(u"001", u"A001C003", u"V", u"C", u"SH010_COMP_v012.0000"),
        clip(u"003", u"B002C011", u"V", u"C", u"B002C011", u"00:01:00:00 00:01:03:00 01:00:07:00 01:00:10:00"_qs),
        clip(u"004", u"SH030_PLATE", u"V", u"C", u"sh030_comp_v003",
            u"00:00:00:00 00:00:04:00 01:00:10:00 01:00:14:00"_qs),
    };
    EXPECT_EQ(document.events, expected);
}

// ------------------------------------------------------- title and FCM

struct HeaderCase {
    const char* name;
    QString text;
    QString title;
    QString fcm;
};

TEST(EdlReader, TitleAndFrameCountMode)
{
    // The defaults when no header line sets a value.
    const QString untitled = u"Untitled"_qs;
    const QString ndf = u"NON-DROP FRAME"_qs;
    // Rules fixed here: an empty "TITLE:" or "FCM:" takes the next non-blank line, trimmed.
    // "TITLE:" followed by whitespace other than a line end gives the empty string, but at the
    // very end of the text, or followed only by line feeds, it leaves "Untitled". The first match
    // wins, and matching is case-sensitive: "* TITLE:" and "SUBTITLE:" count, "title:" does not.
    const HeaderCase cases[] = {
        {"empty text", QString(), untitled, ndf},
        {"plain", u"TITLE:   REEL 1  \nFCM: DROP FRAME \n"_qs, u"REEL 1"_qs, u"DROP FRAME"_qs},
        {"empty TITLE: takes the next line", u"TITLE:\nFCM: NON-DROP FRAME\n"_qs, u"FCM: NON-DROP FRAME"_qs, ndf},
        {"empty FCM: takes the next line", u"FCM:\n\n  TITLE: x\n"_qs, u"x"_qs, u"TITLE: x"_qs},
        {"TITLE: and a space at the end", u"FCM: DROP FRAME\nTITLE: "_qs, QString(""), u"DROP FRAME"_qs},
        {"TITLE: and a tab before a last LF", u"TITLE:\t\n"_qs, QString(""), ndf},
        {"TITLE: at the end", u"FCM: DROP FRAME\nTITLE:"_qs, untitled, u"DROP FRAME"_qs},
        {"TITLE: and line feeds only", u"TITLE:\n\n\n"_qs, untitled, ndf},
        {"a comment counts", u"* TITLE: x\nTITLE: y\n"_qs, u"x"_qs, ndf},
        {"so does SUBTITLE:", u"SUBTITLE: x\n"_qs, u"x"_qs, ndf},
        {"lower case is no title", u"title: x\nfcm: y\n"_qs, untitled, ndf},
        {"the first FCM wins", u"FCM: DROP FRAME\nFCM: NON-DROP FRAME\n"_qs, untitled, u"DROP FRAME"_qs},
        {"trailing dots stay", u"TITLE: Final Master...\n"_qs, u"Final Master..."_qs, ndf},
        {"form feed stays in the title", u"TITLE: a\u000Cb \n"_qs, u"a\u000Cb"_qs, ndf},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EdlDocument document = parse_edl_text(c.text);
        EXPECT_EQ(document.title, c.title);
        EXPECT_EQ(document.fcm, c.fcm);
    }
}

TEST(EdlReader, FormFeedCutsTheLineButNotTheTitle)
{
    // The form feed ends the event's line but not the title's.
    const EdlDocument document
        = parse_edl_text(u"TITLE: REEL 1\u000C001  R1 V C "_qs + TIMECODES + u"\n* FROM CLIP NAME: x\n"_qs);
    // The title runs from "TITLE: " to the line feed, form feed and event text included.
    EXPECT_EQ(document.title, u"REEL 1\u000C001  R1 V C "_qs + TIMECODES);
    // The text after the form feed is still read as an event line and takes the comment on the
    // next line.
    ASSERT_EQ(document.events.size(), 1u);
    EXPECT_EQ(document.events[0].clip_name, u"x");
}

// ------------------------------------------------------------ line cutting

TEST(EdlReader, EveryLineBoundaryCutsAndNothingElse)
{
    const QString event = u"001  R1 V C "_qs + TIMECODES;
    // LF, VT, FF, FS, GS, RS, NEL, LS and PS; carriage return is not in the list.
    const char16_t boundaries[] = {0x000A, 0x000B, 0x000C, 0x001C, 0x001D, 0x001E, 0x0085, 0x2028, 0x2029};
    for (char16_t boundary : boundaries) {
        SCOPED_TRACE(int(boundary));
        const QString b(QChar{boundary});
        // After the cut the comment is its own line, so it names the event;
        // two event lines on one line would give one event.
        const EdlDocument document = parse_edl_text(event + b + u"* FROM CLIP NAME: cut"_qs + b + event + b);
        EXPECT_EQ(clip_names(document), (std::vector<QString>{u"cut"_qs, u"R1"_qs}));
    }
    // U+001F and U+00A0 are whitespace inside a line, not line ends: the
    // comment is then part of the event line and names nothing.
    for (char16_t separator : {char16_t(0x001F), char16_t(0x00A0), char16_t(0x0009)}) {
        SCOPED_TRACE(int(separator));
        // An event line may carry text after its fourth timecode, so the line is still an event
        // and the comment inside it names nothing.
        const EdlDocument document = parse_edl_text(event + QChar{separator} + u"* FROM CLIP NAME: x"_qs);
        EXPECT_EQ(clip_names(document), std::vector<QString>{u"R1"_qs});
    }
}

TEST(EdlReader, OnlyTheNineBoundariesCutLinesWhateverTheirPlace)
{
    // Must match the list above. A carriage return (0x000D) leaves the comment on the event's line
    // here.
    const QList<char16_t> boundaries = {0x000A, 0x000B, 0x000C, 0x001C, 0x001D, 0x001E, 0x0085, 0x2028, 0x2029};
    // Every code unit, at each place within a word of four (lines are
    // scanned four code units at a time).
    for (int pad = 0; pad < 4; ++pad) {
        // The pad of 0 to 3 spaces moves the tested unit through each position of a four-unit scan
        // word.
        const QString event = QString(pad, u' ') + u"001  R1 V C "_qs + TIMECODES;
        // All 65536 units, lone surrogates included, for each of the four pads.
        for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
            const QString text = event + QChar(char16_t(unit)) + u"* FROM CLIP NAME: x"_qs;
            const std::vector<QString> names = clip_names(parse_edl_text(text));
            const QString expected = boundaries.contains(char16_t(unit)) ? u"x"_qs : u"R1"_qs;
            // ASSERT stops at the first mismatch rather than reporting thousands, and prints the
            // unit in hex with its pad.
            ASSERT_EQ(names, std::vector<QString>{expected}) << std::hex << unsigned(unit) << " after " << pad;
        }
    }
}

// --------------------------------------------------------------- look-ahead

struct LookAheadCase {
    const char* name;
    QString text;
    std::vector<QString> clip_names;
};

TEST(EdlReader, NameCommentLookAhead)
{
    // e1 and e2 are ordinary events; ax has reel AX and so gives no event.
    const QString e1 = u"001  R1 V C "_qs + TIMECODES + u'\n';
    const QString e2 = u"002  R2 V C "_qs + TIMECODES + u'\n';
    const QString ax = u"003  AX V C "_qs + TIMECODES + u'\n';
    // Rules fixed here. The search runs until the next line that matches the event pattern, an AX
    // line included; lines that fail the pattern, such as the dissolve or M2 lines, do not stop
    // it. A comment before the first event names nothing. The first comment with a non-empty value
    // wins; an empty one is passed over. Emptiness is judged before trailing dots go, so "..."
    // gives the empty name rather than the reel. Only trailing dots are removed, so "name ." keeps
    // its space.
    const LookAheadCase cases[] = {
        {"comment right after", e1 + u"* FROM CLIP NAME: a\n"_qs, {u"a"_qs}},
        {"event followed by event", e1 + e2, {u"R1"_qs, u"R2"_qs}},
        {"after a line that fails the pattern",
         e1 + u"002  R2 V D 030 "_qs + TIMECODES + u"\n* FROM CLIP NAME: b\n"_qs, {u"b"_qs}},
        {"before the first event", u"* FROM CLIP NAME: early\n"_qs + e1, {u"R1"_qs}},
        {"a second comment is passed over", e1 + u"* FROM CLIP NAME: a\n* FROM CLIP NAME: b\n"_qs, {u"a"_qs}},
        {"empty comment goes on looking", e1 + u"* FROM CLIP NAME:\n* FROM CLIP NAME: later\n"_qs, {u"later"_qs}},
        {"empty comment and nothing more", e1 + u"* FROM CLIP NAME:   \n"_qs, {u"R1"_qs}},
        {"other lines do not end the search",
         e1 + u"\n* SOURCE FILE: x\n* TO CLIP NAME: y\nTITLE: t\nFCM: f\nM2   R1  050.0  00:00:10:00\n* FROM CLIP NAME: z\n"_qs,
         {u"z"_qs}},
        {"an AX event line ends the search", e1 + ax + u"* FROM CLIP NAME: ax name\n"_qs, {u"R1"_qs}},
        {"the AX event's comment is not the next event's", ax + u"* FROM CLIP NAME: ax name\n"_qs + e2, {u"R2"_qs}},
        {"ignoring case", e1 + u"*from clip name:  x\n"_qs, {u"x"_qs}},
        {"anywhere in the line", e1 + u"NOTE * FROM CLIP NAME: x\n"_qs, {u"x"_qs}},
        {"no star, no comment", e1 + u"FROM CLIP NAME: x\n"_qs, {u"R1"_qs}},
        {"the leftmost that has a value",
         e1 + u"* FROM CLIP NAME: * FROM CLIP NAME: x\n"_qs, {u"* FROM CLIP NAME: x"_qs}},
        {"name, space, dot keeps the space", e1 + u"* FROM CLIP NAME: name .\n"_qs, {u"name "_qs}},
        {"three dots give the empty name", e1 + u"* FROM CLIP NAME: ...\n"_qs, {QString("")}},
        {"only trailing dots go", e1 + u"* FROM CLIP NAME: a.b..\n"_qs, {u"a.b"_qs}},
        {"whitespace inside stays", e1 + u"* FROM CLIP NAME:\u3000ZZ100_501 (LAY3) \n"_qs, {u"ZZ100_501 (LAY3)"_qs}},
        {"a comment after the last event", e2 + u"\n\n\n* FROM CLIP NAME: last"_qs, {u"last"_qs}},
    };
    for (const LookAheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clip_names(parse_edl_text(c.text)), c.clip_names);
    }
}

TEST(EdlReader, NulCharactersAreText)
{
    // The _qs literal keeps its embedded NULs, so each \0 is a real U+0000 in the text.
    const QString text = u"TITLE: a\0b\n001  R\0 V C "_qs + TIMECODES + u"\n* FROM CLIP NAME: c\0d\n\0\0"_qs;
    const EdlDocument document = parse_edl_text(text);
    // Compared with length-given views, because a NUL would end a plain literal early.
    EXPECT_EQ(document.title, QStringView(u"a\0b", 3));
    ASSERT_EQ(document.events.size(), 1u);
    EXPECT_EQ(document.events[0].reel, QStringView(u"R\0", 2));
    EXPECT_EQ(document.events[0].clip_name, QStringView(u"c\0d", 3));
}

// A reader that is not linear would not finish these.
TEST(EdlReader, LongLinesReadInLinearTime)
{
    // Five mebi code units, enough that a quadratic scan would not finish in a test's time.
    constexpr qsizetype FIVE_MB = 5 * 1024 * 1024;
    const QString event = u"001  R1 V C "_qs + TIMECODES + u'\n';

    // Many tries at a name comment in one line, the last one whole.
    QString stars = event;
    stars.reserve(FIVE_MB + 64);
    // Each repetition holds near-misses of the comment ("FROM CLIP NAM", lower-case "from  clip")
    // before the one complete comment at the end.
    while (stars.size() < FIVE_MB)
        stars += u"* FROM CLIP NAM* from  clip *"_qs;
    stars += u"* FROM CLIP NAME: found"_qs;
    EXPECT_EQ(clip_names(parse_edl_text(stars)), std::vector<QString>{u"found"_qs});

    // Digits and whitespace without end: no event line.
    QString digits(FIVE_MB, u'1');
    for (qsizetype i = 1; i < digits.size(); i += 2)
        digits[i] = u' ';
    EXPECT_TRUE(parse_edl_text(digits).events.empty());

    // A title followed by whitespace to the end of the text.
    const EdlDocument spaces = parse_edl_text(event + u"TITLE:"_qs + QString(FIVE_MB, u' '));
    EXPECT_EQ(spaces.title, u"");
    const EdlDocument feeds = parse_edl_text(event + u"TITLE:"_qs + QString(FIVE_MB, u'\n'));
    EXPECT_EQ(feeds.title, u"Untitled");
    EXPECT_EQ(feeds.events.size(), 1u);
}

// ------------------------------------------------------------------ pieces

namespace {

/// @p text fed to an EdlParser in pieces cut after the line feeds at @p cuts.
EdlDocument parse_in_pieces(QStringView text, const std::vector<qsizetype>& cuts)
{
    // Each cut is an exclusive end offset, ascending and at most text.size(). Each piece runs from
    // the previous cut to this one, and whatever follows the last cut is fed before finish()
    // builds the document.
    EdlParser parser;
    qsizetype begin = 0;
    for (const qsizetype cut : cuts) {
        parser.feed(text.sliced(begin, cut - begin));
        begin = cut;
    }
    // When the last cut is text.size(), nothing is left to feed.
    if (begin < text.size())
        parser.feed(text.sliced(begin));
    return parser.finish();
}

void expect_same_document(const EdlDocument& got, const EdlDocument& expected)
{
    EXPECT_EQ(got.title, expected.title);
    EXPECT_EQ(got.fcm, expected.fcm);
    EXPECT_EQ(got.events, expected.events);
}

} // namespace

// A file is read in pieces that end at line feeds: wherever they end, the
// document is the one the whole text gives. The title's whitespace and an
// event's look-ahead for its name comment both run on over piece ends.
TEST(EdlReader, PiecesGiveTheDocumentOfTheWholeText)
{
    const QString e1 = u"001  R1 V C "_qs + TIMECODES + u'\n';
    const QString e2 = u"002  R2 V C "_qs + TIMECODES + u'\n';
    const QString ax = u"003  AX V C "_qs + TIMECODES + u'\n';
    // Each text leaves state open at some line feed: an empty TITLE: or FCM: waiting past blank
    // lines, a look-ahead running past blank lines, comments, an AX line or a failing line, a form
    // feed inside the title, and a final line with no line feed.
    const QString texts[] = {
        u"TITLE:\n\n\nFCM: DROP FRAME\n"_qs + e1 + u"\n\n* FROM CLIP NAME: a\n"_qs + e2,
        u"FCM:\n\n  TITLE: x\n"_qs,
        u"TITLE: \n\n\n"_qs,
        u"TITLE:\t\n\n"_qs,
        e1 + u"TITLE:"_qs,
        e1 + e2 + u"* FROM CLIP NAME: b\n"_qs,
        e1 + ax + u"* FROM CLIP NAME: ax name\n"_qs + e2 + u"\n\n* SOURCE FILE: s\n* FROM CLIP NAME: last"_qs,
        e1 + u"002  R2 V D 030 "_qs + TIMECODES + u"\n\n* FROM CLIP NAME: after a dissolve\n"_qs,
        u"TITLE: REEL 1\u000C001  R1 V C "_qs + TIMECODES + u"\n* FROM CLIP NAME: x\n"_qs,
        e1 + u"* FROM CLIP NAME:\n\n* FROM CLIP NAME: later...\n"_qs + e2,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The reference every split must reproduce.
        const EdlDocument whole = parse_edl_text(text);
        std::vector<qsizetype> every_line;
        // Feeds the text cut after each line feed on its own, then cut after all of them at once.
        // For "a\nb\n" that gives cuts {2} and {4}, then {2, 4}.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\n')
                continue;
            every_line.push_back(i + 1);
            expect_same_document(parse_in_pieces(text, {i + 1}), whole);
        }
        expect_same_document(parse_in_pieces(text, every_line), whole);
    }
}

// ------------------------------------------------------------------- files

class EdlFile : public test::TemporaryFolderTest {};

TEST_F(EdlFile, LineEndsOfEveryKindReadAlike)
{
    // LF line ends with a UTF-8 é (C3 A9) in a name comment; the other variants are derived from
    // this text.
    const QByteArray lf = "TITLE: R1\nFCM: NON-DROP FRAME\n001  A001 V C 00:00:10:00 00:00:15:00 01:00:00:00 "
                          "01:00:05:00\n* FROM CLIP NAME: Caf\xC3\xA9_v002\n002  A002 V C 00:00:10:00 00:00:15:00 "
                          "01:00:05:00 01:00:10:00\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    // The LF file is the reference; the CRLF, CR and BOM-prefixed CRLF files must give the same
    // title, FCM and events.
    const EdlDocument reference = read_edl(write("lf.edl", lf)).document;
    ASSERT_EQ(reference.events.size(), 2u);
    EXPECT_EQ(reference.events[0].clip_name, u"Caf\u00E9_v002");
    // EF BB BF is the UTF-8 byte order mark.
    for (const QByteArray& bytes : {crlf, cr, "\xEF\xBB\xBF" + crlf}) {
        const EdlDocument document = read_edl(write("other.edl", bytes)).document;
        EXPECT_EQ(document.title, reference.title);
        EXPECT_EQ(document.fcm, reference.fcm);
        EXPECT_EQ(document.events, reference.events);
    }
}

TEST_F(EdlFile, Utf16WithByteOrderMark)
{
    // Starts with U+FEFF and uses CRLF line ends.
    const QString text = u"\uFEFFTITLE: \u00C9t\u00E9\r\n001  R1 V C "_qs + TIMECODES + u"\r\n* FROM CLIP NAME: \u00E9\r\n"_qs;
    // Copies the code units as raw bytes, so on a little-endian host the file is UTF-16LE with its
    // FF FE mark.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); // little-endian host
    const EdlDocument document = read_edl(write("utf16.edl", bytes)).document;
    EXPECT_EQ(document.title, u"\u00C9t\u00E9");
    EXPECT_EQ(clip_names(document), std::vector<QString>{u"\u00E9"_qs});
}

// Larger than a piece of the file, with line ends of both kinds, names of
// other scripts and events whose comments come far behind them.
TEST_F(EdlFile, AFileOfManyPiecesReadsAsItsWholeText)
{
    // An empty TITLE: followed by a blank line, so the title comes from the indented third line,
    // trimmed.
    QString text = u"TITLE:\r\n\r\n  LONG CUT\r\nFCM: NON-DROP FRAME\r\n"_qs;
    // The UTF-8 file has at least as many bytes as the text has code units, so it is at least
    // three times READ_CHUNK_SIZE.
    for (int i = 0; text.size() < 3 * READ_CHUNK_SIZE; ++i) {
        // Event numbers are zero-padded to six digits; reels cycle from R0 to R96.
        text += QStringLiteral("%1  R%2 V C ").arg(i, 6, 10, QLatin1Char('0')).arg(i % 97) + TIMECODES;
        text += i % 3 == 0 ? u"\r\n"_qs : u"\n"_qs;
        // Zero to four non-ASCII SOURCE FILE lines sit between an event and its comment, so the
        // look-ahead must pass over them.
        for (int filler = 0; filler < i % 5; ++filler)
            text += u"* SOURCE FILE: Ch\u00E2teau_\u65E5\u672C_\U0001F3AC\n"_qs;
        // Every fourth event gets no comment and keeps its reel. The others' names end in "..",
        // which the reader removes.
        if (i % 4 != 0)
            text += QStringLiteral("* FROM CLIP NAME: Sh\u00F6t_%1_v%2..\r\n").arg(i).arg(i % 13);
    }
    const QString path = write("long.edl", text.toUtf8());
    // The reference is the whole decoded text parsed at once; read_edl must give the same
    // document.
    const EdlDocument whole = parse_edl_text(read_text_file(path));
    ASSERT_GT(whole.events.size(), 1000u);
    EXPECT_EQ(whole.title, u"LONG CUT");
    expect_same_document(read_edl(path).document, whole);
}

TEST_F(EdlFile, EmptyFileReadsAsAnEmptyList)
{
    // A zero-byte file is no failure and gives the header defaults.
    const EdlDocument document = read_edl(write("empty.edl", {})).document;
    EXPECT_EQ(document.title, u"Untitled");
    EXPECT_EQ(document.fcm, u"NON-DROP FRAME");
    EXPECT_TRUE(document.events.empty());
}

TEST_F(EdlFile, FailuresCarryTheirOwnMessage)
{
    const QString missing = dir_.filePath("none.edl");
    // The message names the path in native separators and gives the system's reason.
    EXPECT_EQ(test::failure_of([&] { read_edl(missing); }),
              u"Error parsing EDL file: Cannot open \""_qs + QDir::toNativeSeparators(missing) + u"\": No such file or directory"_qs);
    // Guessed from the whole file as well, a lone 0x81 gives no encoding but UTF-8.
    const QString undecodable = write("undecodable.edl", test::undecodable_after_the_sample("TITLE: X\n"));
    // The decoding failure names the encoding used and the byte offset where decoding failed.
    EXPECT_EQ(test::failure_of([&] { read_edl(undecodable); }),
              u"Error parsing EDL file: Cannot decode \""_qs + QDir::toNativeSeparators(undecodable)
                  + u"\" as UTF-8: invalid byte sequence at byte 10010"_qs);
}
