// The whole-cut reading and the in-place writer: which lines are events and
// what their fields are, which name comment each side of a transition takes,
// where each event stands in the text, and what the writer changes there
// (and that it changes nothing else).

#include "files/edl_in_place_writer.h"
#include "files/edl_whole_cut_reader.h"
#include "files/text_file.h"
#include "fuzz/whole_cut_properties.h"
#include "records/whole_cut_layout.h"
#include "tests/support/qt_printers.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>


using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

// Four timecodes that end each event line built by line_with. The matcher reports the first as
// src_in and the last as rec_out, which is why the Case defaults below are 00:00:10:00 and
// 01:00:05:00.
constexpr char TC4[] = "00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00";

// Appends TC4 straight onto the prefix with no separator, so every prefix ends in whitespace. For
// example, "007  R1 " gives "007  R1 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00".
QString line_with(const char* start) { return QString::fromUtf8(start) + QString::fromLatin1(TC4); }

/// The text at @p begin, @p size of the document's text.
QString text_at(const EdlDocument& document, qsizetype begin, qsizetype size)
{
    // Dereferences whole_cut, so it only fits documents read by the whole-cut reader. The tests
    // use it to check that a begin/size pair in a place or reel field covers the text the event
    // reports.
    return document.whole_cut->text.mid(begin, size);
}

/// Decisions given per event index (a new clip name and reel); an index
/// not given keeps the event.
std::vector<ExportDecision> decisions_of(const EdlDocument& document,
                                         const std::vector<std::pair<QString, QString>>& changes)
{
    // One decision per document event, in event order. A changes list shorter than the events is
    // allowed, and the events past its end are kept.
    std::vector<ExportDecision> decisions;
    // The index, not an iterator, ties each event to changes[index], so an empty pair such as {}
    // in {{}, {}, {name, reel}} keeps events 0 and 1 and changes only event 2.
    for (std::size_t index = 0; index < document.events.size(); ++index) {
        const EdlClip& event = document.events[index];
        // An empty clip name is the keep signal, so a change can never set an empty name. The
        // other fields of a kept decision are left at their defaults, and only changed ones carry
        // EventOutcome::updated.
        if (index < changes.size() && !changes[index].first.isEmpty())
            decisions.push_back({true, changes[index].first, changes[index].second, false, EventOutcome::updated});
        else
            decisions.push_back({true, event.clip_name, event.reel});
    }
    // The result is handed to render_whole_cut_edl, which the tests expect to write each event.
    // For example, an empty changes list gives back the input bytes plus the marker line.
    return decisions;
}

/// What a whole-cut export writes, as its decisions count it: the events
/// written, those that take the bin's version, those keeping their own reel
/// or clip name, and those with no room for the update.
struct Written {
    // The number of events the export wrote. In these tests it equals the number of events read,
    // because every event is written.
    std::size_t events = 0;
    // The sum of OutcomeCounts::updated and downgraded (see written_of), so both directions of a
    // version change count here.
    std::size_t updated = 0;
    // Events whose new reel could not go into the line, so only the comment name changed.
    std::size_t reels_kept = 0;
    // Events whose new name was refused, for example because it holds a line break.
    std::size_t names_kept = 0;
    // Events with no name comment whose reel could not take the update either.
    std::size_t no_room = 0;

    // The defaulted comparison lets EXPECT_EQ compare all five counts in one step.
    bool operator==(const Written&) const = default;
};

Written written_of(const OutcomeCounts& counts)
{
    // Folds the downgraded count into updated, so the tests need not tell apart a newer and an
    // older bin version.
    return {counts.written, counts.updated + counts.downgraded, counts.reels_kept, counts.names_kept,
            counts.no_room_for_update};
}

std::ostream& operator<<(std::ostream& out, const Written& w)
{
    // Prints the counts in field order, so a failing EXPECT_EQ on Written shows the same five
    // numbers as the brace literal in the test.
    return out << "{" << w.events << ", " << w.updated << ", " << w.reels_kept << ", " << w.names_kept << ", "
               << w.no_room << "}";
}

} // namespace

TEST(WholeCutReader, TakesEveryKindOfEventLine)
{
    // One line to match, whether it counts as an event, and the fields the match should report.
    // Fields left out expect an empty view, and the two timecodes default to those of TC4.
    struct Case {
        QString line;
        bool event;
        QString reel = {};
        QString tracks = {};
        QString transition = {};
        QString duration = {};
        QString src_in = u"00:00:10:00"_s;
        QString rec_out = u"01:00:05:00"_s;
    };
    // The positives cover the many layouts: long event numbers, reels of any length, track codes
    // with slashes, wipes, keys with and without a B, a bare duration with no transition code, a
    // line with only a reel, TAB separators, drop-frame semicolons, lower-case codes, one-digit
    // hours and frame counts for the source. The negatives show that exactly four times are
    // needed, the record pair must be timecodes, each time must be whole, and a comment line
    // holding event text is no event.
    const Case cases[] = {
        {line_with("001  A001C003 V     C        "), true, u"A001C003"_s, u"V"_s, u"C"_s},
        {line_with("002  TST V     D    010 "), true, u"TST"_s, u"V"_s, u"D"_s, u"010"_s},
        {line_with("002  TST V     W001    010 "), true, u"TST"_s, u"V"_s, u"W001"_s, u"010"_s},
        {line_with("016  AX       V     K B      "), true, u"AX"_s, u"V"_s, u"K B"_s},
        {line_with("016  AX       V     K    000 "), true, u"AX"_s, u"V"_s, u"K"_s, u"000"_s},
        {line_with("000003  AU601_SHARKS_WITH_STEVE_BACKSHALL_1_ATLANTIC A2    C        "), true,
         u"AU601_SHARKS_WITH_STEVE_BACKSHALL_1_ATLANTIC"_s, u"A2"_s, u"C"_s},
        {line_with("005  AX       NONE  W001 024 "), true, u"AX"_s, u"NONE"_s, u"W001"_s, u"024"_s},
        {line_with("001  AX       AA/V  C        "), true, u"AX"_s, u"AA/V"_s, u"C"_s},
        {line_with("007  002  A2/V  C        "), true, u"002"_s, u"A2/V"_s, u"C"_s},
        {line_with("015  001  B     K B      "), true, u"001"_s, u"B"_s, u"K B"_s},
        // A duration where the transition code should be (Avid's speed-ramped dissolves).
        {line_with("005  EVL1_HEI V      008 "), true, u"EVL1_HEI"_s, u"V"_s, {}, u"008"_s},
        {line_with("0095 EP_107 A1234  C        "), true, u"EP_107"_s, u"A1234"_s, u"C"_s},
        {line_with("007  R1 "), true, u"R1"_s},
        {u"\t001\tR1\tV\tC\t01:00:00;00\t01:00:01;00\t01:00:00;00\t01:00:01;00"_s, true, u"R1"_s, u"V"_s, u"C"_s,
         {}, u"01:00:00;00"_s, u"01:00:01;00"_s},
        {line_with("017  R1 V C ") + u"0 trailing text"_s, true, u"R1"_s, u"V"_s, u"C"_s},
        // Codes in lower case, as some systems write them.
        {line_with("001  R1 v c "), true, u"R1"_s, u"v"_s, u"c"_s},
        {line_with("001  R1 V c "), true, u"R1"_s, u"V"_s, u"c"_s},
        {line_with("001  R1 aa/v  d  030 "), true, u"R1"_s, u"aa/v"_s, u"d"_s, u"030"_s},
        {line_with("016  R1 v k b "), true, u"R1"_s, u"v"_s, u"k b"_s},
        // An hour of one digit, in any of the four.
        {u"001  R1 V C 0:00:10:00 00:00:15:00 1:00:00:00 1:00:05:00"_s, true, u"R1"_s, u"V"_s, u"C"_s, {},
         u"0:00:10:00"_s, u"1:00:05:00"_s},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 1:00:05;00"_s, true, u"R1"_s, u"V"_s, u"C"_s, {},
         u"00:00:10:00"_s, u"1:00:05;00"_s},
        // The source in and out as frame counts.
        {u"001  AX       V     C        1009        1064        00:00:00:00 00:00:02:07"_s, true, u"AX"_s, u"V"_s,
         u"C"_s, {}, u"1009"_s, u"00:00:02:07"_s},
        {u"001  AX       V     C        9           64          00:00:00:00 00:00:02:07"_s, true, u"AX"_s, u"V"_s,
         u"C"_s, {}, u"9"_s, u"00:00:02:07"_s},
        {u"002  R2 V D 030 1009 1064 01:00:00:00 1:00:02:07"_s, true, u"R2"_s, u"V"_s, u"D"_s, u"030"_s, u"1009"_s,
         u"1:00:02:07"_s},
        {u"003  R3 1009 1064 01:00:00:00 01:00:02:07"_s, true, u"R3"_s, {}, {}, {}, u"1009"_s, u"01:00:02:07"_s},
        // Not event lines.
        {u"M2   AX       026.9                      00:00:06:03"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00"_s, false},
        {line_with("001  R1 V C 030 040 "), false},
        {line_with("001  R1 V C 1009 1064 "), false},
        {u"001  R1 V C 1009 01:00:00:00 01:00:02:07"_s, false},
        {u"001  R1 V C 1009 1064 01:00:00:00 01:00:02:07 01:00:02:07"_s, false},
        {u"001  R1 V C 1009 1064 01:00:00:00"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:03 01:00:05:00"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 100:00:00:00 01:00:05:00"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 :00:00:00 01:00:05:00"_s, false},
        {line_with("001  R1 V_ C "), false},
        {line_with("001  R1 V C K B 030 "), false},
        {line_with("001  R1 V C-1 "), false},
        {u"001  R1 V C 1001 1102 86400 86501"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:0"_s, false},
        {u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00-05:00"_s, false},
        {line_with("R1 V C "), false},
        {u"AUD  3    "_s, false},
        {u"* FROM CLIP NAME: 001 R1 V C 00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00"_s, false},
    };
    // SCOPED_TRACE puts the line text into any failure message, so a failure inside the table
    // points at its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        WholeCutLineMatch match;
        // ASSERT rather than EXPECT: a wrong verdict ends the loop, because the fields of a failed
        // match would mislead. For non-events the fields are not checked at all.
        ASSERT_EQ(match_whole_cut_event_line(c.line, &match), c.event);
        if (!c.event)
            continue;
        // The match fields are views converted with toString, so they can only be compared while
        // c.line is still alive.
        EXPECT_EQ(match.reel.toString(), c.reel);
        EXPECT_EQ(match.tracks.toString(), c.tracks);
        EXPECT_EQ(match.transition.toString(), c.transition);
        EXPECT_EQ(match.duration.toString(), c.duration);
        EXPECT_EQ(match.src_in.toString(), c.src_in);
        EXPECT_EQ(match.rec_out.toString(), c.rec_out);
    }
}

TEST(WholeCutReader, NameCommentsAreFoundAsTheDefaultReadingFindsThem)
{
    // A comment line, the kind of name comment searched for, and the name expected after the
    // colon. A null name means the search must fail.
    struct Case {
        QString line;
        NameComment kind;
        const char* name; // nullptr: none
    };
    // The cases show the name after the colon with leading blanks dropped, matching without regard
    // to case and with any run of blanks between words, the later TO found inside a line that
    // starts with FROM, and failure on a missing star, an empty name, joined words or the wrong
    // kind.
    const Case cases[] = {
        {u"* FROM CLIP NAME:  clip_A"_s, NameComment::from, "clip_A"},
        {u"*from  clip\tname:x"_s, NameComment::from, "x"},
        {u"* TO CLIP NAME:  clip_B"_s, NameComment::to, "clip_B"},
        {u"* KEY CLIP NAME: AA021401.mov"_s, NameComment::key, "AA021401.mov"},
        {u"* FROM CLIP NAME: a * TO CLIP NAME: b"_s, NameComment::to, "b"},
        {u"* TO CLIP NAME: b"_s, NameComment::from, nullptr},
        {u"* FROM CLIP NAME:"_s, NameComment::from, nullptr},
        {u"FROM CLIP NAME: shot1"_s, NameComment::from, nullptr},
        {u"* TOCLIP NAME: b"_s, NameComment::to, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QStringView name;
        // The bool result alone tells whether a comment was found, so an empty name and "not
        // found" cannot be confused.
        ASSERT_EQ(find_name_comment(c.line, c.kind, &name), c.name != nullptr);
        if (c.name != nullptr) {
            EXPECT_EQ(name.toString(), QString::fromUtf8(c.name));
        }
    }
}

namespace {

// Line numbers from 0 on the left.
const QString MIXED_CUT = uR"(TITLE: MIXED
FCM: NON-DROP FRAME

001  SH010_v1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00
* FROM CLIP NAME:  SH010_COMP_v012.0000
002  B002C011 V     C        00:01:00:00 00:01:03:00 01:00:05:00 01:00:08:00
003  TST      V     C        01:00:04:14 01:00:04:14 01:00:08:00 01:00:08:00
003  TST      V     D    010 01:00:08:08 01:00:08:18 01:00:08:00 01:00:08:10
* BLEND, DISSOLVE
* FROM CLIP NAME:  clip_A
* TO CLIP NAME:  clip_B_v2
016  AX       V     K B      18:06:17:04 18:06:22:23 01:00:08:10 01:00:09:00
FCM: NON-DROP FRAME
016  AX       V     K    000 15:56:11:19 15:56:17:14 01:00:08:10 01:00:09:00
* FROM CLIP NAME: AA023101.mov
* KEY CLIP NAME: AA021401_v3.mov
017  AX       AA    C        00:00:00:00 00:56:55:22 01:00:09:00 01:00:10:00
AUD  3
018  SH030    A2    C        00:00:00:00 00:00:04:00 01:00:10:00 01:00:14:00
* SOURCE FILE: SH030_PLATE
*from clip name:  sh030_comp_v003...
* TO CLIP NAME: not_this_one
)"_s;

} // namespace

TEST(WholeCutReader, GivesEachSideOfAnEditItsOwnNameComment)
{
    // MIXED_CUT holds a cut with and without a comment, a dissolve, a key with its own KEY
    // comment, a stray FCM line inside the events, an AUD line and a cut followed by a TO comment
    // it has no use for.
    const EdlDocument document = parse_whole_cut_edl_text(MIXED_CUT);
    EXPECT_EQ(document.title, u"MIXED"_s);
    EXPECT_EQ(document.fcm, u"NON-DROP FRAME"_s);
    // The expected event number, reel and clip name, the index of the event's own line in the text
    // (counting from 0) and the index of the comment line that named it.
    struct Expected {
        const char* event;
        const char* reel;
        const char* clip_name;
        std::size_t line;
        std::size_t name_line; // NO_LINE: the event has no name comment
    };
    // The value a place holds when no comment names its event.
    constexpr std::size_t NONE = WholeCutPlace::NO_LINE;
    // One entry per event line, so the two lines of 003 and the two of 016 are four entries. A
    // dissolve's outgoing line takes FROM and its incoming line TO; a key takes FROM for the
    // background and KEY for the foreground when there is no TO. Without a comment the name is the
    // reel, except for an AX reel, which gives an empty name. The trailing dots after the 018 name
    // are dropped, and the TO under a plain cut goes unused.
    const Expected expected[] = {
        {"001", "SH010_v1", "SH010_COMP_v012.0000", 3, 4},
        {"002", "B002C011", "B002C011", 5, NONE},  // no comment: its reel
        {"003", "TST", "clip_A", 6, 9},           // the outgoing side: FROM
        {"003", "TST", "clip_B_v2", 7, 10},       // the incoming side: TO
        {"016", "AX", "AA023101.mov", 11, 14},    // a key's background: FROM
        {"016", "AX", "AA021401_v3.mov", 13, 15}, // its foreground: KEY, for want of TO
        {"017", "AX", "", 16, NONE},              // "AX" without a comment names no clip
        {"018", "SH030", "sh030_comp_v003", 18, 20},
    };
    // events and places are parallel arrays: the place at index i describes where event i stands
    // in whole_cut->text.
    ASSERT_EQ(document.events.size(), std::size(expected));
    ASSERT_EQ(document.whole_cut->places.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const EdlClip& clip = document.events[i];
        const WholeCutPlace& place = document.whole_cut->places[i];
        EXPECT_EQ(clip.event, QString::fromUtf8(expected[i].event));
        EXPECT_EQ(clip.reel, QString::fromUtf8(expected[i].reel));
        EXPECT_EQ(clip.clip_name, QString::fromUtf8(expected[i].clip_name));
        EXPECT_EQ(place.line, expected[i].line);
        EXPECT_EQ(place.name_line, expected[i].name_line);
        EXPECT_EQ(place.has_name_comment(), expected[i].name_line != NONE);
        // ax_reel is true exactly when the reel text is AX. Case 017 shows why it matters: such a
        // reel names no clip.
        EXPECT_EQ(place.ax_reel, clip.reel == u"AX"_s);
        // The places point at the texts the events hold.
        EXPECT_EQ(text_at(document, place.reel_begin, place.reel_size), clip.reel);
        if (place.has_name_comment()) {
            EXPECT_EQ(text_at(document, place.name_begin, place.name_size), clip.clip_name);
        }
    }
    EXPECT_EQ(document.events[3].transition, u"D"_s);
    EXPECT_EQ(document.events[4].transition, u"K B"_s);
    EXPECT_EQ(document.events[6].tracks, u"AA"_s);
    // gap_size is the run of blanks after the reel. "SH010_v1 V" has 1, and "TST      V" has 6,
    // which is the room a longer reel can take.
    EXPECT_EQ(document.whole_cut->places[0].gap_size, 1);
    EXPECT_EQ(document.whole_cut->places[2].gap_size, 6);
    // Only TITLE and FCM count as header; the blank line that follows ends the header. The marker
    // line goes after these two lines.
    EXPECT_EQ(document.whole_cut->header_lines, 2u);
    // The input has no marker line yet, so the writer adds one. A re-read of its output has the
    // flag set.
    EXPECT_FALSE(document.whole_cut->has_marker);
}

TEST(WholeCutReader, AnEditEndsAtAnotherNumberOrAfterANameComment)
{
    // Two cut lines of one number with one comment share it; a name comment
    // between two lines of one number makes them two edits.
    const EdlDocument document = parse_whole_cut_edl_text(uR"(001  R1 V  C  00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
001  R1 A  C  00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
* FROM CLIP NAME: both_v1
020  R2 V  C  00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
* FROM CLIP NAME: cut_v1
020  R3 V  D 010 00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
* FROM CLIP NAME: ignored_v1
* TO CLIP NAME: dissolve_v1
021  R4 V  D 010 00:00:00:00 00:00:01:00 01:00:02:00 01:00:03:00
* FROM CLIP NAME: from_only_v1
)"_s);
    // One name per event line, so the two 001 lines add two entries.
    QStringList names;
    for (const EdlClip& clip : document.events)
        names << clip.clip_name;
    // The last line is an incoming side without a TO comment: its reel.
    EXPECT_EQ(names, (QStringList{u"both_v1"_s, u"both_v1"_s, u"cut_v1"_s, u"dissolve_v1"_s, u"R4"_s}));
    // Both 001 lines point at the same comment span, so updating the name of either one rewrites
    // the single comment line.
    EXPECT_EQ(document.whole_cut->places[0].name_begin, document.whole_cut->places[1].name_begin);
}

TEST(InPlaceWriter, WithoutUpdatesWritesTheInputAndTheMarker)
{
    // A whole input text and the exact text expected back when no event changes.
    struct Case {
        QString input;
        QString output;
    };
    // With nothing changed, the output is the input with one marker line added. It goes after the
    // last header line, or first when there is no header. It takes a line end only when a line
    // follows it or the input ended in one, and it is not added to a text that already has it.
    // Tabs, trailing blanks, NUL and Ctrl-Z bytes all pass through.
    const Case cases[] = {
        {u""_s, u"* GENERATED BY KESTRIN\n"_s},
        // No final line end: none is added, also when the marker ends the file.
        {u"TITLE: x"_s, u"TITLE: x\n* GENERATED BY KESTRIN"_s},
        {u"TITLE: x\nFCM: NON-DROP FRAME\n\n001  R1 V C "_s + QString::fromLatin1(TC4),
         u"TITLE: x\nFCM: NON-DROP FRAME\n* GENERATED BY KESTRIN\n\n001  R1 V C "_s + QString::fromLatin1(TC4)},
        // Blank lines inside the header, and before it.
        {u"\n  TITLE: x\n\nFCM: DROP FRAME\n  \n* c\n"_s,
         u"\n  TITLE: x\n\nFCM: DROP FRAME\n* GENERATED BY KESTRIN\n  \n* c\n"_s},
        // No header: the marker goes first.
        {u"EP 107 MUSIC EDL\nSMPTE FRAME CODE\n"_s, u"* GENERATED BY KESTRIN\nEP 107 MUSIC EDL\nSMPTE FRAME CODE\n"_s},
        // A file this program wrote keeps its one marker.
        {u"TITLE: x\n* GENERATED BY KESTRIN\n\n"_s, u"TITLE: x\n* GENERATED BY KESTRIN\n\n"_s},
        // Everything else as it was: tabs, trailing spaces, NUL and Ctrl-Z padding.
        {u"TITLE: t \n\t* odd\x0000\x001a\x001a\n"_s,
         u"TITLE: t \n* GENERATED BY KESTRIN\n\t* odd\x0000\x001a\x001a\n"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const EdlDocument document = parse_whole_cut_edl_text(c.input);
        // decisions_of with no changes keeps every event, so the only difference left is the
        // marker.
        const QByteArray bytes = render_whole_cut_edl(document, decisions_of(document, {}));
        EXPECT_EQ(bytes, c.output.toUtf8());
    }
}

TEST(InPlaceWriter, ChangesOnlyTheReelsAndNamesOfUpdatedEvents)
{
    // Indexes below are event indexes in MIXED_CUT order, so index 3 is the incoming side of the
    // 003 dissolve and index 5 the key's foreground.
    const EdlDocument document = parse_whole_cut_edl_text(MIXED_CUT);
    MatchTables tables;
    // An empty bin reel means the clip name itself goes into the reel field, as the output line
    // "001  SH010_COMP_v014 V" shows. The reel grows from 8 to 15 characters, the one blank after
    // it stays, and the rest of the line shifts right by 7.
    tables.matched_clips.emplace(0, BinClip{u"SH010_COMP_v014"_s, {}});        // longer: the fields move by 7
    // B002C011 has no comment, so its reel field is its only name: B2 is written and padded with
    // blanks to the old eight characters, so the columns behind it stay put.
    tables.matched_clips.emplace(1, BinClip{u"B002C011_v2"_s, u"B2"_s});       // no comment: only the reel, padded
    // TST and its 6 blanks are 9 characters. TSTLONGER is 9 as well, so it takes all the gap but
    // one blank, and the line grows by one character.
    tables.matched_clips.emplace(3, BinClip{u"clip_B_v3"_s, u"TSTLONGER"_s});  // takes the gap but one space
    tables.matched_clips.emplace(5, BinClip{u"AA021401_v4.mov"_s, u"NEWREEL"_s}); // "AX" stays
    tables.matched_clips.emplace(7, BinClip{u"sh030_comp_v004"_s, u"SH030"_s}); // the dots behind the name stay
    // decide_events makes one decision per event from the matched clips. Events with no entry in
    // matched_clips are kept as they are.
    const ExportDecisions decided = decide_events(document, tables, ExportOptions{});
    const QByteArray bytes = render_whole_cut_edl(document, decided.events);
    const Written count = written_of(decided.counts);
    EXPECT_EQ(bytes, uR"(TITLE: MIXED
FCM: NON-DROP FRAME
* GENERATED BY KESTRIN

001  SH010_COMP_v014 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00
* FROM CLIP NAME:  SH010_COMP_v014
002  B2       V     C        00:01:00:00 00:01:03:00 01:00:05:00 01:00:08:00
003  TST      V     C        01:00:04:14 01:00:04:14 01:00:08:00 01:00:08:00
003  TSTLONGER V     D    010 01:00:08:08 01:00:08:18 01:00:08:00 01:00:08:10
* BLEND, DISSOLVE
* FROM CLIP NAME:  clip_A
* TO CLIP NAME:  clip_B_v3
016  AX       V     K B      18:06:17:04 18:06:22:23 01:00:08:10 01:00:09:00
FCM: NON-DROP FRAME
016  AX       V     K    000 15:56:11:19 15:56:17:14 01:00:08:10 01:00:09:00
* FROM CLIP NAME: AA023101.mov
* KEY CLIP NAME: AA021401_v4.mov
017  AX       AA    C        00:00:00:00 00:56:55:22 01:00:09:00 01:00:10:00
AUD  3
018  SH030    A2    C        00:00:00:00 00:00:04:00 01:00:10:00 01:00:14:00
* SOURCE FILE: SH030_PLATE
*from clip name:  sh030_comp_v004...
* TO CLIP NAME: not_this_one
)"_s.toUtf8());
    // All 8 events are written, and the 5 matched ones count as updated, even where only the name
    // and not the reel could change.
    EXPECT_EQ(count, (Written{8, 5, 0, 0, 0}));

    // Read whole again, the output gives the written texts, and its marker
    // is not written twice.
    const EdlDocument again = parse_whole_cut_edl_text(QString::fromUtf8(bytes));
    // The re-read proves the output is still a whole cut of the same events. Event 1 has no
    // comment, so its clip name is its new reel, B2.
    ASSERT_EQ(again.events.size(), document.events.size());
    EXPECT_EQ(again.events[0].reel, u"SH010_COMP_v014"_s);
    EXPECT_EQ(again.events[1].clip_name, u"B2"_s);
    EXPECT_EQ(again.events[3].clip_name, u"clip_B_v3"_s);
    EXPECT_EQ(again.events[5].clip_name, u"AA021401_v4.mov"_s);
    EXPECT_EQ(again.events[7].clip_name, u"sh030_comp_v004"_s);
    EXPECT_TRUE(again.whole_cut->has_marker);
    // Rendering the re-read document with no changes gives the same bytes: has_marker stops a
    // second marker line.
    EXPECT_EQ(render_whole_cut_edl(again, decisions_of(again, {})), bytes);
}

TEST(InPlaceWriter, TheDecisionAsksOnlyForWhatTheLineCanTakeAndTheCountSaysWhy)
{
    // Event 0 has a name comment; event 1 has none and is known by its reel.
    const EdlDocument document = parse_whole_cut_edl_text(MIXED_CUT);
    // The event index updated, the bin clip it is matched to, the outcome expected, the counts and
    // a piece of text the output must contain.
    struct Case {
        const char* what;
        std::size_t index;
        BinClip clip;
        EventOutcome outcome;
        Written count{};
        QByteArray written; ///< in the output; empty: the output is the input
    };
    // A trailing blank in a name is written. A line break in a name is refused and nothing
    // changes. A reel with a blank leaves the reel as it was but still writes the name. For event
    // 1, which has no comment, the reel is the only place for the update: AX9 and an unchanged
    // reel give no_room_for_update with the input untouched, while B9 is written and padded.
    const Case cases[] = {
        {"a name with edge whitespace reads back nearly as itself: written", 0, {u"SH010_COMP_v013 "_s, u"T9"_s},
         EventOutcome::updated, {8, 1, 0, 0, 0}, "001  T9       V"},
        {"a name with a line break would break the EDL: kept", 0, {u"SH010_COMP\nv013"_s, {}},
         EventOutcome::name_unwritable, {8, 0, 0, 1, 0}, {}},
        {"a reel with a space: the name alone", 0, {u"SH010_COMP_v013"_s, u"R 9"_s}, EventOutcome::updated,
         {8, 1, 1, 0, 0}, "001  SH010_v1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                          "* FROM CLIP NAME:  SH010_COMP_v013\n"},
        {"no comment, and a reel that cannot change", 1, {u"B002C011_v2"_s, u"AX9"_s},
         EventOutcome::no_room_for_update, {8, 0, 0, 0, 1}, {}},
        {"no comment, and the same reel", 1, {u"B002C011_v2"_s, u"B002C011"_s}, EventOutcome::no_room_for_update,
         {8, 0, 0, 0, 1}, {}},
        {"no comment: the reel takes the update", 1, {u"B002C011_v2"_s, u"B9"_s}, EventOutcome::updated,
         {8, 1, 0, 0, 0}, "002  B9       V"},
    };
    // The bytes written when nothing is updated, the baseline for cases that expect no change.
    const QByteArray unchanged = render_whole_cut_edl(document, decisions_of(document, {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchTables tables;
        tables.matched_clips.emplace(c.index, c.clip);
        // decide_export judges one event alone, and decide_events judges all of them. The test
        // checks both, so the single-event outcome and the counts must agree.
        const ExportDecision decision = decide_export(document, c.index, tables, ExportOptions{});
        EXPECT_EQ(decision.outcome, c.outcome);
        EXPECT_TRUE(decision.include_clip) << "the whole cut writes every event";
        const ExportDecisions decided = decide_events(document, tables, ExportOptions{});
        EXPECT_EQ(written_of(decided.counts), c.count);
        const QByteArray bytes = render_whole_cut_edl(document, decided.events);
        if (c.written.isEmpty())
            EXPECT_EQ(bytes, unchanged);
        else
            EXPECT_TRUE(bytes.contains(c.written)) << bytes.toStdString();
    }
}

TEST(InPlaceWriter, KeepsEveryEventWhateverTheKeepOption)
{
    const EdlDocument document = parse_whole_cut_edl_text(MIXED_CUT);
    MatchTables tables;
    tables.matched_clips.emplace(0, BinClip{u"SH010_COMP_v014"_s, u"A001"_s});
    tables.matched_clips.emplace(7, BinClip{u"sh030_comp_v003"_s, {}}); // same version
    // The first option flag has no effect on a whole-cut document: with it off or on, every event
    // is written.
    const QByteArray off = render_whole_cut_edl(document, tables, ExportOptions{false, false});
    EXPECT_EQ(off, render_whole_cut_edl(document, tables, ExportOptions{true, false}));
    // The reel A001 is four characters, padded to the old eight, and the comment name
    // SH010_COMP_v014 replaces the old one.
    EXPECT_TRUE(off.startsWith("TITLE: MIXED\nFCM: NON-DROP FRAME\n* GENERATED BY KESTRIN\n\n"
                               "001  A001     V     C        00:00:10:00"));
    // Event 7 is matched to the version it already names, so it does not count as updated; only
    // event 0 does.
    EXPECT_EQ(written_of(decide_events(document, tables, ExportOptions{}).counts), (Written{8, 1, 0, 0, 0}));
    // For a document read as a whole cut, export_options_for turns keep_unmatched_clips on,
    // whatever the options passed in. A default EdlDocument, which has no whole-cut data, keeps
    // the option off.
    EXPECT_TRUE(export_options_for(document, ExportOptions{}).keep_unmatched_clips);
    EXPECT_FALSE(export_options_for(EdlDocument{}, ExportOptions{}).keep_unmatched_clips);
    // The in-place writer needs the whole-cut text and places, so a document without them is
    // rejected with std::invalid_argument.
    EXPECT_THROW(render_whole_cut_edl(EdlDocument{}, tables, ExportOptions{}), std::invalid_argument);
}

TEST(InPlaceWriter, ANameHoldingAnotherCommentLeavesItsLineTheCommentItWas)
{
    // A line is the leftmost of the name comments it holds.
    const EdlDocument lines = parse_whole_cut_edl_text(uR"(001  R1 V C 00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
* TO CLIP NAME: b_v1 * FROM CLIP NAME: a_v1
)"_s);
    // The comment line starts with TO, and a line counts as its leftmost name comment. A plain cut
    // has no use for TO, so R1 keeps its reel as its name.
    ASSERT_EQ(lines.events.size(), 1u);
    EXPECT_EQ(lines.events[0].clip_name, u"R1"_s);

    // Writing a name that itself holds "* TO CLIP NAME: y" into the FROM comment of event 2 must
    // not create a new TO for event 3.
    const EdlDocument document = parse_whole_cut_edl_text(MIXED_CUT);
    // The outgoing side's comment comes before the incoming side's TO.
    const QString name = u"clip_A_v2 * TO CLIP NAME: y"_s;
    const EdlDocument again = parse_whole_cut_edl_text(QString::fromUtf8(
        render_whole_cut_edl(document, decisions_of(document, {{}, {}, {name, u"TST"_s}}))));
    ASSERT_EQ(again.events.size(), document.events.size());
    // After the re-read the comment line still begins with FROM, so event 2 takes the whole text
    // after the colon, embedded TO included.
    EXPECT_EQ(again.events[2].clip_name, name);
    // Event 3 still finds its own TO line, so the inserted text did not steal the incoming side's
    // name.
    EXPECT_EQ(again.events[3].clip_name, u"clip_B_v2"_s);
}

TEST(WholeCutReader, CountsTheEventLikeLinesItPassesOver)
{
    // Every form the default reading passes over by cause is read here;
    // what is left is counted under "other".
    const struct {
        // A text, the events expected from it and how many event-like lines the reader passed
        // over.
        const char* what;
        QString text;
        std::size_t events;
        std::size_t passed_over;
    } cases[] = {
        {"a timecode without frames", u"001  R1 V C 00:00:10:00 00:00:15:00 01:00:03 01:00:05:00\n"_s, 0, 1},
        {"three timecodes on an AX reel", u"002  AX V C 00:00:00:00 00:00:02:00 01:00:05:00\n"_s, 0, 1},
        {"a dissolve with three drop-frame timecodes", u"003  R1 V D 030 00:00:10;00 00:00:15;00 01:00:00;00\n"_s, 0, 1},
        {"two frame counts too many", u"004  R1 V C 1 2 3 4 00:00:00:00 00:00:02:00\n"_s, 0, 1},
        {"codes in lower case: read", line_with("005  R1 v c ") + u"\n"_s, 1, 0},
        {"an hour of one digit: read", u"006  R1 V C 0:00:10:00 0:00:15:00 1:00:00:00 1:00:05:00\n"_s, 1, 0},
        {"frame counts: read", u"007  AX V C 1009 1064 00:00:00:00 00:00:02:07\n"_s, 1, 0},
        {"no event-like lines", u"M2   R1       050.0                00:00:00:00\n* FROM CLIP NAME: 001 R1 00:00:00:00\n"
                                u"TITLE: 001 00:00:00:00\n"_s,
         0, 0},
        {"between events, and under a name comment",
         line_with("001  R1 V C ") + u"\n001  R1 V C 00:00:10:00 01:00:03\n* FROM CLIP NAME: a_v1\n"_s
             + u"002  R2 V C 00:00:10:00 01:00:03\n"_s,
         1, 2},
    };
    // Each case expects every line that was passed over under "other", so total() and other must
    // match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EdlDocument document = parse_whole_cut_edl_text(c.text);
        EXPECT_EQ(document.events.size(), c.events);
        EXPECT_EQ(document.passed_over.total(), c.passed_over);
        EXPECT_EQ(document.passed_over.other, c.passed_over);
    }
}

TEST(InPlaceWriter, AWiderReelTakesOnlyTheSpacesBehindIt)
{
    // Each line with the name comment "* FROM CLIP NAME: a_v1", updated to
    // a_v2 on the reel given.
    const struct {
        // A reel field, a new reel, and the expected reel field after the update to a_v2.
        const char* what;
        QString line;
        QString reel;
        QString written;
    } cases[] = {
        {"TABs stay", u"004\tR2\t\tV\tC\t"_s, u"T40"_s, u"004\tT40\t\tV\tC\t"_s},
        {"one TAB stays", u"004  R2\tV  C  "_s, u"T40"_s, u"004  T40\tV  C  "_s},
        {"the spaces before a TAB are taken", u"004  R2  \tV  C  "_s, u"T40X"_s, u"004  T40X\tV  C  "_s},
        {"only those before it", u"004  R2 \t V  C  "_s, u"T40X"_s, u"004  T40X\t V  C  "_s},
        {"spaces alone: all but the last", u"004  R2    V  C  "_s, u"T40XYZ"_s, u"004  T40XYZ V  C  "_s},
        {"narrower: filled with spaces before the TAB", u"004\tR2LONG\tV\tC\t"_s, u"T4"_s, u"004\tT4    \tV\tC\t"_s},
    };
    // A wider reel takes blanks only from right behind it and never a TAB. Among plain blanks it
    // leaves one, so "R2    V" becomes "T40XYZ V". A narrower reel is padded with blanks up to the
    // old width, set before the TAB, so "R2LONG\t" becomes "T4    \t".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EdlDocument document
            = parse_whole_cut_edl_text(c.line + QString::fromLatin1(TC4) + u"\n* FROM CLIP NAME: a_v1\n"_s);
        ASSERT_EQ(document.events.size(), 1u);
        const QByteArray bytes = render_whole_cut_edl(document, decisions_of(document, {{u"a_v2"_s, c.reel}}));
        // The input has no header, so the marker line comes first. Only the reel field and the
        // name change.
        EXPECT_EQ(QString::fromUtf8(bytes), u"* GENERATED BY KESTRIN\n"_s + c.written + QString::fromLatin1(TC4)
                                                 + u"\n* FROM CLIP NAME: a_v2\n"_s);
    }
}

TEST(InPlaceWriter, ChangesTheReelOnlyOnTheLinesOfTheNamedClip)
{
    // The comment names the clip of the edit's first line: a line on its
    // reel is the same clip (its sync sound); one on another reel (music)
    // is not, and keeps its reel. A transition's sides name clips apart.
    const EdlDocument document = parse_whole_cut_edl_text(uR"(001  R1       V     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
001  MUSIC1   A     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
* FROM CLIP NAME: shot_v1
002  R2       V     C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
002  R2       A     C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
002  FX       A2    C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
* FROM CLIP NAME: take_v1
003  R3       V     C        00:00:00:00 00:00:00:00 01:00:02:00 01:00:02:00
003  R4       V     D    010 00:00:00:00 00:00:01:00 01:00:02:00 01:00:03:00
* FROM CLIP NAME: out_v1
* TO CLIP NAME: in_v1
)"_s);
    // reel_of_clip marks the lines whose reel belongs to the named clip and may take the new reel.
    std::vector<bool> reel_of_clip;
    for (const WholeCutPlace& place : document.whole_cut->places)
        reel_of_clip.push_back(place.reel_of_clip);
    // 001's second line is on another reel (MUSIC1), and 002's FX line is too, so both are false.
    // Both lines on R2 are true. Each side of the 003 dissolve is true, because each side has its
    // own comment.
    EXPECT_EQ(reel_of_clip, (std::vector<bool>{true, false, true, true, false, true, true}));

    MatchTables tables;
    // One matched clip per place, in place order, so both 002 lines on R2 get NEW2 while the FX
    // line on the same edit keeps its reel.
    const BinClip clips[] = {{u"shot_v2"_s, u"NEW1"_s}, {u"shot_v2"_s, u"NEW1"_s}, {u"take_v2"_s, u"NEW2"_s},
                             {u"take_v2"_s, u"NEW2"_s}, {u"take_v2"_s, u"NEW2"_s}, {u"out_v2"_s, u"NEWOUT"_s},
                             {u"in_v2"_s, u"NEWIN"_s}};
    for (std::size_t i = 0; i < std::size(clips); ++i)
        tables.matched_clips.emplace(i, clips[i]);
    const ExportDecisions decided = decide_events(document, tables, ExportOptions{});
    const QByteArray bytes = render_whole_cut_edl(document, decided.events);
    const Written count = written_of(decided.counts);
    EXPECT_EQ(bytes, uR"(* GENERATED BY KESTRIN
001  NEW1     V     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
001  MUSIC1   A     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00
* FROM CLIP NAME: shot_v2
002  NEW2     V     C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
002  NEW2     A     C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
002  FX       A2    C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00
* FROM CLIP NAME: take_v2
003  NEWOUT   V     C        00:00:00:00 00:00:00:00 01:00:02:00 01:00:02:00
003  NEWIN    V     D    010 00:00:00:00 00:00:01:00 01:00:02:00 01:00:03:00
* FROM CLIP NAME: out_v2
* TO CLIP NAME: in_v2
)"_s.toUtf8());
    // The lines that keep their reel take the new name all the same.
    EXPECT_EQ(count, (Written{7, 7, 0, 0, 0}));
}

TEST(WholeCutReader, TakesTheReelOfAnM2LineInTheCmxLayoutAlone)
{
    // Each line under an event line on reel R1, with the name comment after it.
    const struct {
        // An M2 line placed under a 001 event on reel R1, and whether its reel field should be
        // recorded.
        const char* what;
        QString line;
        bool names_the_reel;
    } cases[] = {
        {"the CMX layout", u"M2   R1       050.0                00:00:10:00"_s, true},
        {"a long reel, a negative speed, TABs", u"M2\tR1\t-024.0\t01:00:00:00"_s, true},
        {"a speed without a point, an hour of one digit", u"M2 R1 25 1:00:00:00"_s, true},
        {"another reel", u"M2   R2       050.0                00:00:10:00"_s, false},
        {"no speed", u"M2   R1       00:00:10:00"_s, false},
        {"a speed that is no number", u"M2   R1       FREEZE               00:00:10:00"_s, false},
        {"no timecode", u"M2   R1       050.0"_s, false},
        {"a timecode run into text", u"M2   R1       050.0                00:00:10:00x"_s, false},
        {"a comment in the line", u"M2   R1       050.0                00:00:10:00 * note"_s, false},
        {"M2 as part of a word", u"M20  R1       050.0                00:00:10:00"_s, false},
    };
    // A reel field is recorded only for an M2 line with a reel, a numeric speed (a sign and a
    // point optional) and one whole timecode, and nothing after it. The reel must be the event's
    // own: R2 is not recorded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EdlDocument document
            = parse_whole_cut_edl_text(line_with("001  R1 V C ") + u"\n"_s + c.line + u"\n* FROM CLIP NAME: a_v1\n"_s);
        // The M2 line is never an event, so each text holds exactly the one event line.
        ASSERT_EQ(document.events.size(), 1u);
        const std::vector<ReelField>& fields = document.whole_cut->reel_fields;
        ASSERT_EQ(fields.size(), c.names_the_reel ? 1u : 0u);
        if (c.names_the_reel) {
            EXPECT_EQ(fields[0].event, 0u);
            // The index of the M2 line in the text, right under the event line at index 0.
            EXPECT_EQ(fields[0].line, 1u);
            EXPECT_EQ(text_at(document, fields[0].begin, fields[0].size), u"R1"_s);
        }
    }
}

TEST(InPlaceWriter, AnM2LineTakesTheNewReelOfItsEventAndOnlyThat)
{
    // Event 0's reel grows by one; the incoming side of event 002 (index 2)
    // gets a shorter reel, its outgoing side none; the "AX" reel of index 3
    // stays; index 4's speed change is on a reel its edit does not have;
    // index 5 is not updated.
    const EdlDocument document = parse_whole_cut_edl_text(uR"(001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00
M2   A001C003       050.0                00:00:10:00
* FROM CLIP NAME: SH010_COMP_v012
002  B002C011 V     C        00:01:00:00 00:01:00:00 01:00:05:00 01:00:05:00
002  SH020_T2 V     D    024 00:00:00:00 00:00:03:00 01:00:05:00 01:00:08:00
M2   SH020_T2       025.0                00:00:00:00
M2   B002C011       -025.0               00:01:00:00
* FROM CLIP NAME: B002C011
* TO CLIP NAME: SH020_COMP_v002
003  AX       V     C        00:00:00:00 00:00:02:00 01:00:08:00 01:00:10:00
M2      AX                                        072.0 00:00:00:00
* FROM CLIP NAME: SH040_COMP_v001.mov
004  R5       V     C        00:00:00:00 00:00:02:00 01:00:10:00 01:00:12:00
M2   R9       050.0                00:00:00:00
* FROM CLIP NAME: SH050_COMP_v001
005  R6       V     C        00:00:00:00 00:00:02:00 01:00:12:00 01:00:14:00
M2   R6       050.0                00:00:00:00
* FROM CLIP NAME: SH060_COMP_v001
)"_s);
    ASSERT_EQ(document.events.size(), 6u);
    // Pairs of event index and text line index of each recorded reel field, for a compact
    // comparison.
    std::vector<std::pair<std::size_t, std::size_t>> fields; // event, line
    for (const ReelField& field : document.whole_cut->reel_fields)
        fields.emplace_back(field.event, field.line);
    EXPECT_EQ(fields, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 6}, {2, 5}, {3, 10}, {5, 16}}));

    MatchTables tables;
    tables.matched_clips.emplace(0, BinClip{u"SH010_COMP_v014"_s, u"SH010_V14"_s});
    tables.matched_clips.emplace(2, BinClip{u"SH020_COMP_v003"_s, u"T3"_s});
    tables.matched_clips.emplace(3, BinClip{u"SH040_COMP_v002.mov"_s, u"NEW4"_s});
    tables.matched_clips.emplace(4, BinClip{u"SH050_COMP_v002"_s, u"NEW5"_s});
    // Matched to the version it already names, so event 5 is not updated and neither its reel nor
    // its M2 line changes.
    tables.matched_clips.emplace(5, BinClip{u"SH060_COMP_v001"_s, u"NEW6"_s}); // the same version
    const ExportDecisions decided = decide_events(document, tables, ExportOptions{});
    // SH010_V14 is one character wider than A001C003. Both the event line and the M2 line give up
    // one blank, so the speed column stays. T3 is padded in the M2 line as in the event line. The
    // AX line stays. NEW5 leaves the M2 line for R9 alone.
    const QByteArray bytes = render_whole_cut_edl(document, decided.events);
    const Written count = written_of(decided.counts);
    EXPECT_EQ(bytes, uR"(* GENERATED BY KESTRIN
001  SH010_V14 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00
M2   SH010_V14      050.0                00:00:10:00
* FROM CLIP NAME: SH010_COMP_v014
002  B002C011 V     C        00:01:00:00 00:01:00:00 01:00:05:00 01:00:05:00
002  T3       V     D    024 00:00:00:00 00:00:03:00 01:00:05:00 01:00:08:00
M2   T3             025.0                00:00:00:00
M2   B002C011       -025.0               00:01:00:00
* FROM CLIP NAME: B002C011
* TO CLIP NAME: SH020_COMP_v003
003  AX       V     C        00:00:00:00 00:00:02:00 01:00:08:00 01:00:10:00
M2      AX                                        072.0 00:00:00:00
* FROM CLIP NAME: SH040_COMP_v002.mov
004  NEW5     V     C        00:00:00:00 00:00:02:00 01:00:10:00 01:00:12:00
M2   R9       050.0                00:00:00:00
* FROM CLIP NAME: SH050_COMP_v002
005  R6       V     C        00:00:00:00 00:00:02:00 01:00:12:00 01:00:14:00
M2   R6       050.0                00:00:00:00
* FROM CLIP NAME: SH060_COMP_v001
)"_s.toUtf8());
    // Events 0, 2, 3 and 4 count as updated: event 3 changed only its name, because its AX reel
    // stays.
    EXPECT_EQ(count, (Written{6, 4, 0, 0, 0}));
    // Read again, each speed change names its event's reel as written.
    const EdlDocument again = parse_whole_cut_edl_text(QString::fromUtf8(bytes));
    // The same five M2 lines are found again, and each now holds the reel its event was written
    // with.
    ASSERT_EQ(again.whole_cut->reel_fields.size(), 5u);
    for (const ReelField& field : again.whole_cut->reel_fields)
        EXPECT_EQ(text_at(again, field.begin, field.size), again.events[field.event].reel);
}

namespace {

QByteArray utf16(QStringView text, QStringEncoder::Encoding encoding)
{
    // Encodes the text into bytes of the given encoding. The cases with a byte order mark put
    // U+FEFF into the text themselves.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

TEST(InPlaceWriter, WritesTheFileInTheFormItWasRead)
{
    // One event, updated to a new clip name and reel, in files written in
    // other encodings and with other line ends: only the name and the reel
    // change, every other byte stays, and the marker line ends as the line
    // before it.
    const QString event = u"001  R1 V C "_s + QString::fromLatin1(TC4);
    // The event line after the update: only the reel, R1, becomes R9.
    const QString updated = u"001  R9 V C "_s + QString::fromLatin1(TC4);
    const QByteArray event8 = event.toUtf8();
    const QByteArray updated8 = updated.toUtf8();
    const struct {
        const char* what;
        QByteArray input;
        // The encoding name passed to decode_text, and given_up is the encoding name expected when
        // the writer gives up that encoding.
        const char* encoding;
        QString name;
        QByteArray output;
        const char* given_up;
    } cases[] = {
        {"CR LF", "TITLE: T\r\nFCM: NON-DROP FRAME\r\n\r\n" + event8 + "\r\n* FROM CLIP NAME: a_v1\r\n", "UTF-8",
         u"a_v2"_s,
         "TITLE: T\r\nFCM: NON-DROP FRAME\r\n* GENERATED BY KESTRIN\r\n\r\n" + updated8 + "\r\n* FROM CLIP NAME: a_v2\r\n",
         ""},
        {"CR alone, no final line end", "TITLE: T\r" + event8 + "\r* FROM CLIP NAME: a_v1", "UTF-8", u"a_v2"_s,
         "TITLE: T\r* GENERATED BY KESTRIN\r" + updated8 + "\r* FROM CLIP NAME: a_v2", ""},
        {"mixed: the marker ends as the header's last line", "TITLE: T\r\nFCM: NON-DROP FRAME\n" + event8
             + "\r\n* FROM CLIP NAME: a_v1\r",
         "UTF-8", u"a_v2"_s,
         "TITLE: T\r\nFCM: NON-DROP FRAME\n* GENERATED BY KESTRIN\n" + updated8 + "\r\n* FROM CLIP NAME: a_v2\r", ""},
        {"no header: the marker ends as the first line", event8 + "\r\n* FROM CLIP NAME: a_v1\n", "UTF-8", u"a_v2"_s,
         "* GENERATED BY KESTRIN\r\n" + updated8 + "\r\n* FROM CLIP NAME: a_v2\n", ""},
        {"UTF-8 with a mark", "\xEF\xBB\xBFTITLE: T\n" + event8 + "\n* FROM CLIP NAME: a_v1\n", "UTF-8", u"a_v2"_s,
         "\xEF\xBB\xBFTITLE: T\n* GENERATED BY KESTRIN\n" + updated8 + "\n* FROM CLIP NAME: a_v2\n", ""},
        {"UTF-16LE with a mark and CR LF",
         utf16(u"\uFEFFTITLE: T\r\n"_s + event + u"\r\n* FROM CLIP NAME: caf\u00e9_v1\r\n"_s, QStringEncoder::Utf16LE),
         "UTF-16", u"\u65e5\u672c_v2"_s,
         utf16(u"\uFEFFTITLE: T\r\n* GENERATED BY KESTRIN\r\n"_s + updated + u"\r\n* FROM CLIP NAME: \u65e5\u672c_v2\r\n"_s,
               QStringEncoder::Utf16LE),
         ""},
        {"UTF-16BE without a mark",
         utf16(u"TITLE: T\n"_s + event + u"\n* FROM CLIP NAME: a_v1\n"_s, QStringEncoder::Utf16BE), "UTF-16",
         u"a_v2"_s,
         utf16(u"TITLE: T\n* GENERATED BY KESTRIN\n"_s + updated + u"\n* FROM CLIP NAME: a_v2\n"_s,
               QStringEncoder::Utf16BE),
         ""},
        {"WINDOWS-1252 holds the new name", "TITLE: Caf\xE9\r\n" + event8 + "\r\n* FROM CLIP NAME: caf\xE9_v1\r\n",
         "WINDOWS-1252", u"caf\u00e9_v2"_s,
         "TITLE: Caf\xE9\r\n* GENERATED BY KESTRIN\r\n" + updated8 + "\r\n* FROM CLIP NAME: caf\xE9_v2\r\n", ""},
        {"WINDOWS-1252 cannot hold it: all in UTF-8, line ends kept",
         "TITLE: Caf\xE9\r\n" + event8 + "\r\n* FROM CLIP NAME: caf\xE9_v1\r\n", "WINDOWS-1252", u"\u0141\u00f3d\u017a_v2"_s,
         "TITLE: Caf\xC3\xA9\r\n* GENERATED BY KESTRIN\r\n" + updated8 + "\r\n* FROM CLIP NAME: \xC5\x81\xC3\xB3" "d\xC5\xBA_v2\r\n",
         "WINDOWS-1252"},
    };
    // In each case, the bytes keep their line ends, mark and encoding. The marker line takes the
    // line end of the line before it, or of the first line when there is no header. When
    // WINDOWS-1252 cannot hold the new name, the whole file, header included, goes out as UTF-8
    // and given_up names the old encoding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextForm form;
        // decode_text records the encoding, mark and line ends in form. Passing form to the reader
        // is what lets the writer put the bytes back in the same form.
        const QString text = decode_text(c.input, QString::fromLatin1(c.encoding), u"cut.edl"_s, &form);
        const EdlDocument document = parse_whole_cut_edl_text(text, form);
        ASSERT_EQ(document.events.size(), 1u);
        QString given_up;
        // Every case sets the reel to R9 and the name to c.name, so only the expected output and
        // given_up differ between cases.
        EXPECT_EQ(render_whole_cut_edl(document, decisions_of(document, {{c.name, u"R9"_s}}), &given_up), c.output);
        EXPECT_EQ(given_up, QString::fromLatin1(c.given_up));
        // With nothing updated, the input's own bytes and the marker line.
        try {
            // Checks that rendering without updates gives the input bytes plus only the marker
            // line. It reports through PropertyViolation, which is turned into a test failure so
            // the remaining cases still run.
            fuzz::check_whole_cut_bytes_unchanged(c.input, document);
        } catch (const fuzz::PropertyViolation& violation) {
            ADD_FAILURE() << violation.what();
        }
    }
}
