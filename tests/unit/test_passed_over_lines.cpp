// The event-like lines the EDL reader passes over: which lines count, under
// which cause, that reading itself is untouched, and the line that says so.

#include "analysis/analysis_summary.h"
#include "conform/conform.h"
#include "common/text_rules.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "files/line_kinds.h"
#include "files/text_file.h"
#include "fuzz/edl_reader_properties.h"
#include "records/whole_cut_layout.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace kestrin {
// Lets Google Test print a PassedOverLines by its five counts when an EXPECT_EQ on it fails; it
// sits in namespace kestrin so that argument-dependent lookup finds it.
void PrintTo(const PassedOverLines& lines, std::ostream* os)
{
    *os << "{ax " << lines.ax_reels << ", transitions " << lines.transitions << ", tracks " << lines.other_tracks
        << ", drop-frame " << lines.drop_frame << ", other " << lines.other << "}";
}
} // namespace kestrin

using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

// Turns a cause into text so that EXPECT_STREQ shows both names in a failure rather than bare enum
// values.
const char* cause_name(PassOverCause cause)
{
    switch (cause) {
    case PassOverCause::none: return "none";
    case PassOverCause::ax_reel: return "ax_reel";
    case PassOverCause::transition: return "transition";
    case PassOverCause::other_track: return "other_track";
    case PassOverCause::drop_frame: return "drop_frame";
    case PassOverCause::other: return "other";
    }
    // Reached only by a value outside the enumerators, since each case of the switch returns.
    return "?";
}

} // namespace

// The cases fix the order in which causes are tried: ax_reel, transition, other_track, drop_frame,
// then other. An A2 line with drop-frame timecodes is other_track, an A12 dissolve is a
// transition, and an AX reel wins even with a lower-case track code.
TEST(PassedOverLines, EachLineFallsUnderTheFirstCauseThatApplies)
{
    using enum PassOverCause;
    const struct {
        QString line;
        PassOverCause cause;
    } CASES[] = {
        // Not event-like: no event number, or no timecode.
        {u"* FROM CLIP NAME: 002  R1  V  D  030 00:00:10:00"_s, none},
        {u"M2   R1       037.5                01:31:44:11"_s, none},
        {u"TITLE: 001 00:00:00:00"_s, none},
        {u"001  R1       V     C        0000 0100 0200 0300"_s, none},
        {u"001"_s, none},
        {u"001R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, none},
        {u"EP 107 MUSIC EDL 01:00:00:00"_s, none},
        // AX reels, read by the pattern or not.
        {u"002  AX       V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00"_s, ax_reel},
        {u"002  AXIS_01  V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00"_s, ax_reel},
        {u"024  AX       AA    W001 010 15:46:10:06 15:46:13:04 00:02:34:02 00:02:37:00"_s, ax_reel},
        {u"003  AX V     C        1009        1064        00:00:00:00 00:00:02:07"_s, ax_reel},
        // Transitions with a duration, on any track.
        {u"002  R1       V     D    030 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, transition},
        {u"038     BL    V     W001 008 00:00:00:00 00:00:00:08 01:00:07:28 01:00:08:08"_s, transition},
        {u"016  R1       V     K    000 15:56:11:19 15:56:17:14 00:02:35:05 00:02:41:00"_s, transition},
        {u"005  EVL1_HEI V      008 00:01:01:10 00:01:01:20 01:00:03:01 01:00:03:11"_s, transition},
        {u"026  R1       NONE  W001 010 15:46:10:06 15:46:13:04 00:02:34:02 00:02:37:00"_s, transition},
        {u"012  R1       A12   D    002 00:00:00:00 00:00:00:00 01:04:42:08 01:04:42:10"_s, transition},
        {u"002  R1       V     D    030 00:00:10;00 00:00:15;00 01:00:00;00 01:00:05;00"_s, transition},
        // Track codes other than V, A and C letters.
        {u"001  BFD_CHIL A9    C        01:00:00:20 01:00:01:05 01:00:11:04 01:00:11:19"_s, other_track},
        {u"002  BFD_CHIL A10   C        01:00:00:20 01:00:01:05 01:00:11:04 01:00:11:19"_s, other_track},
        {u"001        BL AA/V  C        00:00:00:00 00:00:00:00 01:00:00:00 01:00:00:00"_s, other_track},
        {u"007        BL NONE  C        00:00:00:00 00:00:00:00 01:03:08:01 01:03:08:01"_s, other_track},
        {u"015  001  B     K B      01:00:36:26 01:00:41:11 01:11:00:15 01:11:05:00"_s, other_track},
        {u"001  R1   A2    00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other_track},
        {u"001  R1   A2    C   00:00:10;00 00:00:15;00 01:00:00;00 01:00:05;00"_s, other_track},
        // Drop-frame timecodes; a lone code of capitals is a transition code.
        {u"001  R1       V     C        00:00:10;00 00:00:15;00 01:00:00;00 01:00:05;00"_s, drop_frame},
        {u"001  R1       V     C        00;00;10;00 00;00;15;00 01;00;00;00 01;00;05;00"_s, drop_frame},
        {u"001  R1       X     00:00:10:00 00:00:15:00 01:00:00:00 01:00:05;00"_s, drop_frame},
        // Anything else.
        {u"007  R1 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"015  R1  V  c  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        // Codes in lower case are no other track: a form of their own,
        // after the causes that come before in the order.
        {u"016  R1  v  C  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"016  R1  v  c  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"016  R1  a2  c  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"016  R1  v  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"016  R1  v  c  00:00:10;00 00:00:15;00 01:00:00;00 01:00:05;00"_s, drop_frame},
        {u"016  R1  v  d  030  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, transition},
        {u"016  AX  v  c  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, ax_reel},
        {u"013  R1  V  W001  00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, other},
        {u"001  R1  V  C  1009  1064  00:00:00:00 00:00:02:07"_s, other},
        {u"001  R1  V  C  00:00:10:00 00:00:15:00 01:00:00:00"_s, other},
        {u"\u0661\u0662  R1  V  C  \u0660\u0660:00:10:00 00:00:15:00"_s, other},
    };
    // The line is printed with each failure, since the table has no row names of its own.
    for (const auto& c : CASES) {
        EXPECT_STREQ(cause_name(classify_passed_over_line(c.line)), cause_name(c.cause)) << c.line.toStdString();
    }
}

// The text mixes the events the reader keeps with seven event-like lines that it passes over, at
// least one under each cause.
TEST(PassedOverLines, TheReaderCountsEveryLineItPassesOverOnce)
{
    // Passed over by the loop (AX line, lines before the first event) and by
    // the look-ahead of an event (the dissolve's second line, an audio line
    // that stands before the name comment); the AX line's own comment and
    // the event line ending the look-ahead are not counted.
    const QString text = u"TITLE: MIXED\n"
                         u"FCM: NON-DROP FRAME\n"
                         u"000  R0       A2    C        00:00:00:00 00:00:01:00 00:59:59:00 01:00:00:00\n"
                         u"001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"001  B002C011 V     D    030 00:01:00:00 00:01:03:00 01:00:05:00 01:00:08:00\n"
                         u"001  A001C003 A3    C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"* FROM CLIP NAME: SH010_COMP_v012\n"
                         u"* TO CLIP NAME: B002C011\n"
                         u"002  AX       V     C        00:00:00:00 00:00:02:00 01:00:08:00 01:00:10:00\n"
                         u"* FROM CLIP NAME: TEMP_TITLE_v001\n"
                         u"003  R3       V     C        00:00:10;00 00:00:15;00 01:00:10;00 01:00:15;00\n"
                         u"004  R4       V     C        00:00:00:00 00:00:04:00 01:00:10:00 01:00:14:00\n"
                         u"M2   R4       050.0                00:00:00:00\n"
                         u"005  R5 00:00:00:00 00:00:04:00 01:00:14:00 01:00:18:00\n"
                         // A fifth timecode (here a drop-frame one): another
                         // form, which keeps its comment from event 004.
                         u"006  R6       V     C        00:00:00:00 00:00:04:00 01:00:18:00 01:00:22:00 01:00:22;00\n"
                         u"* FROM CLIP NAME: SH060_COMP_v001\n"_s;
    const EdlDocument document = parse_edl_text(text);
    // Only 001 A001C003 and 004 R4 are read as events; every other event-like line is passed over.
    ASSERT_EQ(document.events.size(), 2u);
    EXPECT_EQ(document.events[0].clip_name, u"SH010_COMP_v012"_s);
    // Event 004 has no name comment of its own, the one after 006 being kept from it, so its clip
    // name is its reel.
    EXPECT_EQ(document.events[1].reel, u"R4"_s);
    EXPECT_EQ(document.events[1].clip_name, u"R4"_s);
    // Counted from the text: 000 on A2 and the A3 line are other tracks, the 001 dissolve is a
    // transition, 002 is on an AX reel, 003 is drop-frame, and 005 with no track and 006 with five
    // timecodes are other forms.
    PassedOverLines expected;
    expected.ax_reels = 1;
    expected.transitions = 1;
    expected.other_tracks = 2;
    expected.drop_frame = 1;
    expected.other = 2;
    EXPECT_EQ(document.passed_over, expected);
}

// Counts in each initialiser run ax reels, transitions, other tracks, drop-frame, other; the total
// leads the text, and only causes with a count are named, singular or plural to match.
TEST(PassedOverLines, TheSummaryNamesEachCauseThereIs)
{
    const struct {
        PassedOverLines lines;
        QString text;
    } CASES[] = {
        {{}, QString()},
        {{25, 12, 0, 0, 0}, u"37 event lines passed over: 25 on AX reels, 12 transitions"_s},
        {{1, 0, 0, 0, 0}, u"1 event line passed over: 1 on an AX reel"_s},
        {{0, 1, 1, 1, 1}, u"4 event lines passed over: 1 transition, 1 on another track, "
                          u"1 with drop-frame timecodes, 1 in another form"_s},
        {{2, 3, 4, 5, 6}, u"20 event lines passed over: 2 on AX reels, 3 transitions, 4 on other tracks, "
                          u"5 with drop-frame timecodes, 6 in other forms"_s},
    };
    // All zeros give an empty string, so nothing is said when no line was passed over.
    for (const auto& c : CASES)
        EXPECT_EQ(passed_over_summary(c.lines), c.text);
}

// The cases show where the kinds part: M2 must be followed by a space or tab, LOC: is a locator
// with or without the star, ASC_ lines are colour decisions, AUD with channel numbers is audio
// while AUDIO NOTES is not. The empty line, TITLE, FCM and the GENERATED BY comment read as none.
TEST(LeftOutLines, EachKindOfLineIsToldApart)
{
    const struct {
        QString line;
        LeftOutKind kind;
    } cases[] = {
        {u""_s, LeftOutKind::none},
        {u"TITLE: REEL 1"_s, LeftOutKind::none},
        {u"FCM: DROP FRAME"_s, LeftOutKind::none},
        {u"* GENERATED BY KESTRIN"_s, LeftOutKind::none},
        {u"M2   EVL1_HEI       037.5                00:13:50:05"_s, LeftOutKind::motion_effect},
        {u"M2	R1	-25.0	01:00:00:00"_s, LeftOutKind::motion_effect},
        {u"M20 not a motion effect"_s, LeftOutKind::other},
        {u"* LOC: 01:00:05:00 RED    check the grade"_s, LeftOutKind::locator},
        {u"LOC: 01:00:05:00 RED"_s, LeftOutKind::locator},
        {u"*ASC_SOP (1.0 1.0 1.0)(0 0 0)(1 1 1)"_s, LeftOutKind::colour_decision},
        {u"* ASC_SAT 0.9"_s, LeftOutKind::colour_decision},
        {u"AUD  3    4"_s, LeftOutKind::audio},
        {u"AUDIO NOTES"_s, LeftOutKind::other},
        {u"* SOURCE FILE: SH030_PLATE"_s, LeftOutKind::comment},
        {u"* TO CLIP NAME: B002C011"_s, LeftOutKind::comment},
        {u"SPLIT:    AUDIO DELAY=  00:00:00:10"_s, LeftOutKind::other},
        {u"EFFECTS NAME IS CROSS DISSOLVE"_s, LeftOutKind::other},
    };
    // Each case's line is traced, since the table has no row names of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(classify_left_out_line(c.line), c.kind);
    }
}

// One event is read, followed by a motion effect, a locator, its name comment, a source-file
// comment, an audio line and an AX event; the left-out counts and the summary follow from each
// line's kind.
TEST(LeftOutLines, TheDefaultReadingCountsThemAndTheLineSaysWhatReadsThem)
{
    const QString text = u"TITLE: MIXED\n"
                         u"FCM: NON-DROP FRAME\n"
                         u"001  R1       V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"M2   R1       050.0                00:00:10:00\n"
                         u"* LOC: 01:00:01:00 RED note\n"
                         u"* FROM CLIP NAME: shot_v1\n"
                         u"* SOURCE FILE: shot_v1.mov\n"
                         u"AUD  3\n"
                         u"002  AX       V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00\n"
                         u"* FROM CLIP NAME: file_v1.mov\n"_s;
    const EdlDocument document = parse_edl_text(text);
    ASSERT_EQ(document.events.size(), 1u);
    LeftOutLines expected;
    expected.motion_effects = 1;
    expected.locators = 1;
    expected.audio = 1;
    expected.comments = 2; // the source file, and the name comment of the event passed over
    EXPECT_EQ(document.left_out, expected);
    // The passed-over part and the left-out part are joined by a middle dot, and the left-out part
    // ends by pointing to the whole-cut reading.
    EXPECT_EQ(passed_over_summary(document),
              u"1 event line passed over: 1 on an AX reel \u00b7 5 other lines left out: 1 motion effect, "
              u"1 locator, 1 audio channel line, 2 comments (the whole cut keeps every line)"_s);

    // Read whole, nothing is left out: the line says only what it did not read as events.
    EdlDocument whole = document;
    // With a whole_cut layout and no left-out counts, only the passed-over part of the line
    // remains.
    whole.whole_cut = std::make_shared<WholeCutLayout>();
    whole.left_out = {};
    EXPECT_EQ(passed_over_summary(whole), u"1 event line passed over: 1 on an AX reel"_s);
    // A document with nothing passed over or left out gives an empty summary.
    EXPECT_EQ(passed_over_summary(EdlDocument{}), QString());
}

TEST(PassedOverLines, TheAnalysisSummaryAddsItBesideTheEventsRead)
{
    // The passed-over text goes to analysis_summary as given and is appended after a middle dot.
    const QString passed = u"37 event lines passed over: 25 on AX reels, 12 transitions"_s;
    const QString lines = passed;
    const OutcomeCounts no_events;
    // Even with no events the line is still added, after the sentence that says so.
    EXPECT_EQ(analysis_summary(no_events, LoadedFiles{true, false}, lines),
              u"No events in the EDL \u00b7 "_s + passed);
    OutcomeCounts counts;
    counts.events = 3;
    counts.updated = 3;
    counts.written = 3;
    EXPECT_EQ(analysis_summary(counts, LoadedFiles{true, true, 5}, lines),
              u"3 events: 3 updated \u00b7 3 will be written \u00b7 "_s + passed);
    // Without an EDL there is no count; without any, no word of it.
    EXPECT_EQ(analysis_summary(counts, LoadedFiles{false, true, 5}, lines),
              analysis_summary(counts, LoadedFiles{false, true, 5}));
    // An empty line adds neither text nor a separator.
    EXPECT_EQ(analysis_summary(counts, LoadedFiles{true, true, 5}, QString()),
              u"3 events: 3 updated \u00b7 3 will be written"_s);
}

// ---- The corpus ----------------------------------------------------------------------------

namespace {

// Gives an empty string when KESTRIN_CORPUS_DIR is empty, which each corpus test takes as its cue
// to skip.
QString corpus_edl_dir()
{
    const QString root = QString::fromUtf8(KESTRIN_CORPUS_DIR);
    return root.isEmpty() ? QString() : QDir(root).filePath(u"edl"_s);
}

/// Event-like lines counted without the reader: the text cut at the line
/// boundaries, each line trimmed, then two expressions.
std::size_t count_event_like_lines(const QString& text)
{
    // Splits at the line feed and at the other Unicode line boundaries: vertical tab, form feed,
    // the three information separators, NEL, and the line and paragraph separators.
    static const QRegularExpression boundaries(u"[\\n\\x{0B}\\x{0C}\\x{1C}\\x{1D}\\x{1E}\\x{85}\\x{2028}\\x{2029}]"_s);
    // An event-like line starts with digits followed by white space.
    static const QRegularExpression event_number = compile_pattern(u"^\\d+\\s");
    // It also needs four two-digit groups after white space, separated by colons or semicolons, so
    // drop-frame timecodes count too.
    static const QRegularExpression timecode_field = compile_pattern(u"\\s\\d\\d[:;]\\d\\d[:;]\\d\\d[:;]\\d\\d");
    std::size_t count = 0;
    for (const QString& line : text.split(boundaries)) {
        const QString trimmed_line = trimmed(line);
        // Both must match; a line is counted once however many timecodes it holds.
        if (event_number.match(trimmed_line).hasMatch() && timecode_field.match(trimmed_line).hasMatch())
            ++count;
    }
    return count;
}

/// Counted by hand (python-edl/CMX_example.edl, line by line) or by a
/// separate script over the files.
const struct {
    const char* file;
    std::size_t events;
    PassedOverLines passed_over;
} CORPUS_COUNTS[] = {
    {"python-edl/CMX_example.edl", 3, {2, 3, 15, 0, 0}},
    {"libedl/cmx3600.edl", 898, {6, 22, 0, 0, 0}},
    {"libedl/cmx3600extended.edl", 0, {0, 0, 787, 0, 0}},
    {"edl-genius/12_16 TL01 MUSIC.edl", 0, {0, 0, 588, 0, 0}},
    {"edl-genius/070816_EG101_HEISTS_ROUGH_CUT_SOURCES_PART 1.edl", 523, {14, 53, 0, 0, 0}},
    {"pycmx/TEST.edl", 34, {0, 28, 86, 0, 0}},
    {"peetonn-EDL-parser/ROUGH CUT_v03a1-EDL.edl", 30, {405, 40, 65, 0, 0}},
    {"otio-cmx3600-adapter/premiere_example.edl", 0, {2, 0, 0, 0, 0}},
    {"otio-cmx3600-adapter/screening_example.edl", 9, {0, 0, 0, 0, 0}},
};

} // namespace

TEST(PassedOverLines, KnownCorpusFilesGiveTheirCounts)
{
    const QString dir = corpus_edl_dir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTRIN_CORPUS_DIR is empty: configure with -DKESTRIN_CORPUS_DIR=<folder> to read the corpus";
    for (const auto& expected : CORPUS_COUNTS) {
        SCOPED_TRACE(expected.file);
        // read_edl is the path an import takes; only its document is checked.
        const EdlDocument document = read_edl(QDir(dir).filePath(QString::fromUtf8(expected.file))).document;
        EXPECT_EQ(document.events.size(), expected.events);
        EXPECT_EQ(document.passed_over, expected.passed_over);
    }
}

// The file must leave out its 272 motion effects, and the summary must say so by that count.
TEST(LeftOutLines, TheAvidFeatureSaysWhatItLeavesOutAndKeepsItsModes)
{
    const QString dir = corpus_edl_dir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTRIN_CORPUS_DIR is empty";
    const EdlDocument document = read_edl(
        QDir(dir).filePath(u"edl-genius/070816_EG101_HEISTS_ROUGH_CUT_SOURCES_PART 1.edl"_s)).document;
    EXPECT_EQ(document.left_out.motion_effects, 272u);
    EXPECT_GT(document.left_out.comments, 0u);
    EXPECT_TRUE(passed_over_summary(document).contains(u"272 motion effects"_s)) << passed_over_summary(document).toStdString();

    // Its 100 mid-list "FCM:" lines switch between the two modes; each event
    // written keeps the mode it was read under.
    ASSERT_FALSE(document.fcm_changes.empty());
    // Gives the mode each event was read under: it starts from the document's opening fcm and,
    // before each event, applies every change whose event index is at or below that event's.
    const auto modes_of = [](const EdlDocument& read) {
        std::vector<QString> modes;
        QString mode = read.fcm;
        auto change = read.fcm_changes.begin();
        for (std::size_t i = 0; i < read.events.size(); ++i) {
            // change->first is the index of the first event the change applies to; the single pass
            // relies on the changes being sorted by it.
            for (; change != read.fcm_changes.end() && change->first <= i; ++change)
                mode = change->mode;
            modes.push_back(mode);
        }
        return modes;
    };
    // The document is written out and read again, so the FCM lines the writer puts between events
    // can be checked against the modes first read.
    const EdlDocument again
        = parse_edl_text(QString::fromUtf8(render_updated_edl(document, MatchTables{}, ExportOptions{true, false})));
    ASSERT_EQ(again.events.size(), document.events.size());
    const std::vector<QString> modes = modes_of(document);
    EXPECT_EQ(modes_of(again), modes);
    // At least one drop-frame event, so the comparison is not trivially of one mode throughout.
    EXPECT_GT(std::count(modes.begin(), modes.end(), u"DROP FRAME"_s), 0);
}

// Checks over every corpus file that the reader neither loses nor double-counts an event-like
// line, against the independent count above.
TEST(PassedOverLines, EveryEventLikeLineOfTheCorpusIsReadOrCounted)
{
    const QString dir = corpus_edl_dir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTRIN_CORPUS_DIR is empty";
    PassedOverLines total;
    int files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        const QString text = read_text_file(path);
        const EdlDocument document = parse_edl_text(text);
        // Each line is either an event or one passed-over count, so the two sides must meet
        // exactly.
        EXPECT_EQ(document.events.size() + document.passed_over.total(), count_event_like_lines(text));
        total.ax_reels += document.passed_over.ax_reels;
        total.transitions += document.passed_over.transitions;
        total.other_tracks += document.passed_over.other_tracks;
        total.drop_frame += document.passed_over.drop_frame;
        total.other += document.passed_over.other;
        ++files;
    }
    EXPECT_GT(files, 0);
    // Prints the totals so a run shows how the causes spread over the corpus; nothing is asserted
    // on them.
    std::printf("%d files: %s\n", files, qPrintable(passed_over_summary(total)));
}

TEST(PassedOverLines, TheDefaultReadingKeepsThemAsTheWholeCutReadsThem)
{
    // Only the edits holding a passed-over line are read whole, a run of
    // them at a time: each line comes out with the clip name its edit gives
    // it. A dissolve's incoming side (taking the TO comment, where the
    // outgoing side the reading takes has the FROM), an AX line, a line on
    // another reel of a read edit, and an edit whose comment comes in the
    // next piece.
    const QString text = u"TITLE: MIXED\n"
                         u"001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"001  MUSIC01  A2    C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         u"* FROM CLIP NAME: SH010_COMP_v012\n"
                         u"002  B002C011 V     C        00:01:00:00 00:01:00:00 01:00:05:00 01:00:05:00\n"
                         u"002  SH020_T2 V     D    024 00:00:00:00 00:00:03:00 01:00:05:00 01:00:08:00\n"
                         u"* FROM CLIP NAME: B002C011\n"
                         u"* TO CLIP NAME: SH020_COMP_v002\n"
                         u"003  R3       V     C        00:00:00:00 00:00:02:00 01:00:08:00 01:00:10:00\n"
                         u"* FROM CLIP NAME: SH030_COMP_v001\n"
                         u"004  AX       V     C        00:00:00:00 00:00:02:00 01:00:10:00 01:00:12:00\n"
                         u"* FROM CLIP NAME: SH040_COMP_v001.mov\n"
                         u"005  AX       V     C        00:00:00:00 00:00:02:00 01:00:12:00 01:00:14:00\n"_s;
    const QString tail = u"* FROM CLIP NAME: SH050_COMP_v001.mov\n"_s;
    // Fed in two pieces, so the last AX event's name comment comes only with the second.
    EdlParser parser;
    parser.feed(text);
    parser.feed(tail);
    const EdlDocument document = parser.finish();
    // Events 001, 002 and 003 on their picture reels are read; the A2 line, the dissolve's
    // incoming side and both AX lines are passed over.
    ASSERT_EQ(document.events.size(), 3u);
    // Once lines are passed over, the document holds a second document with them as the whole-cut
    // reading gives them.
    ASSERT_NE(document.passed_over_read_whole, nullptr);
    const EdlDocument& lines = *document.passed_over_read_whole;
    QStringList read;
    for (const EdlClip& event : lines.events)
        read << event.reel + u' ' + event.clip_name;
    // Each kept line takes its edit's clip name: the music takes the picture's FROM comment, the
    // incoming side the TO comment, and each AX line the comment after it, even across the piece
    // boundary.
    EXPECT_EQ(read, (QStringList{u"MUSIC01 SH010_COMP_v012"_s, u"SH020_T2 SH020_COMP_v002"_s,
                                 u"AX SH040_COMP_v001.mov"_s, u"AX SH050_COMP_v001.mov"_s}));
    ASSERT_EQ(lines.whole_cut->places.size(), 4u);
    // The first place's name comes from the picture reel's comment, not its own; the second's
    // comment belongs to its own reel.
    EXPECT_FALSE(lines.whole_cut->places[0].reel_of_clip) << "the music under the picture's comment";
    EXPECT_TRUE(lines.whole_cut->places[1].reel_of_clip);
    EXPECT_TRUE(lines.whole_cut->places[2].ax_reel);
    // A violation thrown here fails the test through Google Test's handling of exceptions.
    fuzz::check_passed_over_read_whole(text + tail, document);

    // None passed over, none kept; and read whole, the lines are events.
    EXPECT_EQ(parse_edl_text(u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"_s).passed_over_read_whole,
              nullptr);
    // Read whole, nothing is passed over, so no second document is made.
    EXPECT_EQ(parse_whole_cut_edl_text(text + tail).passed_over_read_whole, nullptr);
}

TEST(PassedOverLines, EveryCorpusFileKeepsThemAsTheWholeCutReadsThem)
{
    const QString dir = corpus_edl_dir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KESTRIN_CORPUS_DIR is empty";
    std::size_t kept = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        // Read as an import reads it, in pieces.
        const EdlDocument document = read_edl(path).document;
        // A property violation becomes one failure, and the loop goes on to the next file.
        try {
            fuzz::check_passed_over_read_whole(read_text_file(path), document);
        } catch (const fuzz::PropertyViolation& violation) {
            ADD_FAILURE() << violation.what();
        }
        // Adds up the lines kept in every file; more than a thousand shows that the check above
        // ran on real passed-over lines.
        kept += document.passed_over_read_whole ? document.passed_over_read_whole->events.size() : 0;
    }
    EXPECT_GT(kept, 1000u);
}
