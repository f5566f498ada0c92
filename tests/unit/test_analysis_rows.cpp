#include "analysis/analysis_rows.h"
#include "tests/support/decisions.h"

#include "common/text_rules.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "tests/support/conform_inputs.h"
#include "versioning/clip_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

using namespace kestrin;
using kestrin::test::bin;
using kestrin::test::NamedClip;
using kestrin::test::events;
using kestrin::test::utf8;

namespace {

using kestrin::test::counts_of;
using kestrin::test::rows_of;

struct Expected {
    const char16_t* clip_name;
    const char16_t* edl_version;
    const char16_t* bin_version;
    const char* tag;
};

void expect_rows(const std::vector<AnalysisRow>& rows, std::initializer_list<Expected> expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    std::size_t i = 0;
    for (const Expected& e : expected) {
        const AnalysisRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i++) + ": " + utf8(e.clip_name));
        EXPECT_EQ(utf8(row.clip_name), utf8(e.clip_name));
        EXPECT_EQ(utf8(row.edl_version), utf8(e.edl_version));
        EXPECT_EQ(utf8(row.bin_version), utf8(e.bin_version));
        EXPECT_EQ(utf8(tag_name(row.tag)), e.tag);
        EXPECT_EQ(utf8(row.search_text), utf8(unicode_lower(e.clip_name)));
    }
}

/// One conform with an event of every kind and bin clips that no event uses.
struct Conform {
    std::vector<EdlClip> edl = events({
        u"p26451_sc002_0030_v014.0000", // newer bin version
        u"shot_v5",                     // same version
        u"old_v7",                      // older bin version
        u"new_v1",                      // not in the bin
        u"len_v014",                    // equal number, other text
        u"plain",                       // no version on either side
        u"stra\u00DFe_v2",              // upper-cases to STRASSE
        u"dup_v1",                      // uses one of two names differing in case
        u"SHOT_V5.0000",                // a second event of shot_v5
    });
    BinIndex bin_clips = bin({u"p26451_sc002_0030_v014", u"shot_v5", u"p26451_sc002_0030_v016", u"old_v5",
        u"len_v14", u"extra_v2", u"Plain", u"stra\u00DFe_v3", u"Dup_v1", u"dup_v1"});
    MatchTables tables = perform_matching(edl, bin_clips).value();
};

std::vector<AnalysisRow> rows_for(const Conform& c, bool keep_unmatched, bool allow_downgrades)
{
    return rows_of(c.edl, c.bin_clips, c.tables, ExportOptions{keep_unmatched, allow_downgrades});
}

} // namespace

TEST(AnalysisRows, TagNames)
{
    EXPECT_EQ(tag_name(RowTag::matched), u"matched");
    EXPECT_EQ(tag_name(RowTag::downgrade), u"downgrade");
    EXPECT_EQ(tag_name(RowTag::skipped), u"skipped");
    EXPECT_EQ(tag_name(RowTag::none), u"");
}

TEST(AnalysisRows, EveryKindWithBothOptionsOff)
{
    const Conform c;
    expect_rows(rows_for(c, false, false), {
        {u"P26451_SC002_0030", u"V014", u"\u2192 V016", "matched"},
        {u"SHOT (same version: will be skipped)", u"V5", u"V5", "skipped"},
        {u"OLD (older bin version: will be skipped)", u"V7", u"V5", "skipped"},
        {u"NEW (no new version: will be skipped)", u"V1", u"", "skipped"},
        {u"LEN", u"V014", u"\u2192 V14", "matched"},
        {u"PLAIN (same version: will be skipped)", u"", u"", "skipped"},
        {u"STRASSE", u"V2", u"\u2192 V3", "matched"},
        {u"DUP (same version: will be skipped)", u"V1", u"V1", "skipped"},
        {u"SHOT (same version: will be skipped)", u"V5", u"V5", "skipped"},
        // Bin clips no event uses, in bin index order; Dup_v1 and dup_v1
        // both count as used. V014 is the version the first event names,
        // passed over for V016.
        {u"P26451_SC002_0030 (other version: will be skipped)", u"", u"V014", "skipped"},
        {u"EXTRA (no EDL clip: will be skipped)", u"", u"V2", "skipped"},
    });
}

TEST(AnalysisRows, KeepingUnmatchedClipsTurnsSkippedEventsIntoExported)
{
    const Conform c;
    expect_rows(rows_for(c, true, false), {
        {u"P26451_SC002_0030", u"V014", u"\u2192 V016", "matched"},
        {u"SHOT (same version: will be exported)", u"V5", u"V5", ""},
        {u"OLD (older bin version: will be ignored)", u"V7", u"\u2717 V5", ""},
        {u"NEW (no new version: will be exported)", u"V1", u"", ""},
        {u"LEN", u"V014", u"\u2192 V14", "matched"},
        {u"PLAIN (same version: will be exported)", u"", u"", ""},
        {u"STRASSE", u"V2", u"\u2192 V3", "matched"},
        {u"DUP (same version: will be exported)", u"V1", u"V1", ""},
        {u"SHOT (same version: will be exported)", u"V5", u"V5", ""},
        {u"P26451_SC002_0030 (other version: will be skipped)", u"", u"V014", "skipped"},
        {u"EXTRA (no EDL clip: will be skipped)", u"", u"V2", "skipped"},
    });
}

TEST(AnalysisRows, AllowingDowngradesChangesOnlyDowngradeRows)
{
    const Conform c;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping unmatched clips" : "not keeping unmatched clips");
        std::vector<AnalysisRow> rows = rows_for(c, keep, true);
        const std::vector<AnalysisRow> without = rows_for(c, keep, false);
        ASSERT_EQ(rows.size(), without.size());
        expect_rows({rows[2]}, {{u"OLD", u"V7", u"\u2192 V5", "downgrade"}});
        rows[2] = without[2];
        EXPECT_EQ(rows, without);
    }
}

TEST(AnalysisRows, StatusesAgreeWithTheWrittenEvents)
{
    // The conform of every kind of event, written under each set of options
    // and read back: each event row must say what the writer did with its
    // event. Each event gets its own record-in time, by which the written
    // (renumbered) events are told apart.
    const Conform c;
    EdlDocument document;
    document.events = c.edl;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        EdlClip& event = document.events[i];
        event.event = QString::number(i + 1);
        event.tracks = u"V"_qs;
        event.transition = u"C"_qs;
        event.src_in = event.src_out = event.rec_out = Timecode(u"00:00:00:00");
        event.rec_in = Timecode(QStringLiteral("01:00:%1:00").arg(i, 2, 10, QLatin1Char('0')));
    }

    for (const bool keep : {false, true}) {
        for (const bool downgrades : {false, true}) {
            SCOPED_TRACE(std::string("keep unmatched ") + (keep ? "on" : "off") + ", downgrades "
                         + (downgrades ? "on" : "off"));
            const ExportOptions options{keep, downgrades};
            const std::vector<AnalysisRow> rows = rows_of(document.events, c.bin_clips, c.tables, options);
            const EdlDocument written
                = parse_edl_text(QString::fromUtf8(render_updated_edl(document, c.tables, options)));
            std::map<QString, EdlClip> written_by_rec_in;
            for (const EdlClip& event : written.events)
                written_by_rec_in.emplace(event.rec_in.toString(), event);

            std::size_t said_written = 0;
            for (std::size_t i = 0; i < document.events.size(); ++i) {
                const EdlClip& event = document.events[i];
                const AnalysisRow& row = rows[i];
                SCOPED_TRACE("event " + utf8(event.clip_name) + ", row " + utf8(row.clip_name));
                const auto found = written_by_rec_in.find(event.rec_in.toString());
                const bool skipped = row.clip_name.endsWith(u": will be skipped)");
                EXPECT_EQ(found != written_by_rec_in.end(), !skipped);
                EXPECT_EQ(row.tag == RowTag::skipped, skipped);
                if (found == written_by_rec_in.end())
                    continue;
                ++said_written;
                const EdlClip& out = found->second;
                if (row.tag == RowTag::matched || row.tag == RowTag::downgrade) {
                    // Updated: written under the bin clip whose version the row shows.
                    const BinClip& clip = row.tag == RowTag::matched ? c.tables.matched_clips.at(i)
                                                                     : c.tables.downgrade_clips.at(i);
                    EXPECT_EQ(utf8(out.clip_name), utf8(clip.name));
                    EXPECT_EQ(utf8(row.bin_version), utf8(QStringLiteral("\u2192 ") + extract_version_string(out.clip_name)));
                } else {
                    // "will be exported" or "will be ignored": written as it was read.
                    EXPECT_TRUE(row.clip_name.endsWith(u": will be exported)")
                                || row.clip_name.endsWith(u": will be ignored)"));
                    EXPECT_EQ(utf8(out.clip_name), utf8(event.clip_name));
                    EXPECT_EQ(utf8(out.reel), utf8(event.reel));
                }
            }
            // Nothing is written that no event row announced; bin rows stand
            // for no event and say so.
            EXPECT_EQ(written.events.size(), said_written);
            EXPECT_EQ(said_written, counts_of(document.events, c.tables, options).written);
            for (std::size_t i = document.events.size(); i < rows.size(); ++i)
                EXPECT_TRUE(rows[i].clip_name.endsWith(u"(no EDL clip: will be skipped)")
                            || rows[i].clip_name.endsWith(u"(other version: will be skipped)"))
                    << utf8(rows[i].clip_name);
        }
    }
}

TEST(AnalysisRows, BinRowsTellOtherVersionsOfShotsInTheCutFromShotsItDoesNotUse)
{
    struct Case {
        const char* what;
        std::vector<EdlClip> edl;
        std::initializer_list<NamedClip> bin;
        std::vector<const char16_t*> bin_rows; ///< the clip name texts of the bin rows, in order
    };
    const Case cases[] = {
        // The cut's own version and an older one stand beside the newest,
        // which the event takes; a shot the cut does not use stays "no EDL clip".
        {"versions of a used shot",
         events({u"sh010_v002"}),
         {{u"sh010_v001"}, {u"sh010_v002"}, {u"sh010_v003"}, {u"sh020_v001"}},
         {u"SH010 (other version: will be skipped)", u"SH010 (other version: will be skipped)",
          u"SH020 (no EDL clip: will be skipped)"}},
        // An older bin version than the cut's: the event is a downgrade, and
        // the bin's other clips of the shot are still its versions.
        {"versions of a shot the bin has older",
         events({u"sh010_v009"}),
         {{u"sh010_v001"}, {u"sh010_v004"}},
         {u"SH010 (other version: will be skipped)"}},
        // The event is found by its exact name (its key, lower-cased with a
        // final sigma, is not the bin's): its clip's shot counts as used.
        {"a clip found by its exact name",
         events({u"A\u03A3.v3"}),
         {{u"A\u03C3.v3"}, {u"A\u03C3.v2"}},
         {u"A\u03A3 (other version: will be skipped)"}},
        // An event the bin does not hold, or one with no clip name, uses no
        // shot of the bin (an empty name does not take the empty base name).
        {"unmatched events use nothing",
         events({u"sh030_v001", u""}),
         {{u"v2"}, {u"sh031_v001"}},
         {u" (no EDL clip: will be skipped)", u"SH031 (no EDL clip: will be skipped)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BinIndex bin_clips = bin(c.bin);
        const MatchTables tables = perform_matching(c.edl, bin_clips).value();
        for (const ExportOptions& options : {ExportOptions{false, false}, ExportOptions{true, true}}) {
            const std::vector<AnalysisRow> rows = rows_of(c.edl, bin_clips, tables, options);
            ASSERT_EQ(rows.size(), c.edl.size() + c.bin_rows.size());
            for (std::size_t i = 0; i < c.bin_rows.size(); ++i) {
                const AnalysisRow& row = rows[c.edl.size() + i];
                EXPECT_EQ(utf8(row.clip_name), utf8(c.bin_rows[i]));
                EXPECT_EQ(row.tag, RowTag::skipped);
                EXPECT_EQ(row.event, AnalysisRow::NO_EVENT);
                EXPECT_TRUE(row.edl_version.isEmpty());
            }
        }
    }
}

TEST(AnalysisRows, StaleTablesAndSingleFiles)
{
    const Conform c;
    // Nothing loaded: nothing to show, whatever the options and tables.
    EXPECT_TRUE(rows_of(std::vector<EdlClip>{}, BinIndex{}, c.tables, ExportOptions{true, true}).empty());

    // A later bin read gave no clips: each event shows its earlier match's
    // bin version, without status or colour, and no bin rows follow.
    for (bool option : {false, true}) {
        expect_rows(rows_of(events({u"p26451_sc002_0030_v014.0000", u"shot_v5", u"old_v7", u"new_v1"}),
                        BinIndex{}, c.tables, ExportOptions{option, option}),
            {
                {u"P26451_SC002_0030", u"V014", u"V016", ""},
                {u"SHOT", u"V5", u"V5", ""},
                {u"OLD", u"V7", u"V5", ""},
                {u"NEW", u"V1", u"", ""},
            });
    }

    // Only an EDL, before any matching run.
    expect_rows(rows_of(events({u"Shot_V007", u"take 2"}), BinIndex{}, MatchTables{}, ExportOptions{}),
        {{u"SHOT", u"V007", u"", ""}, {u"TAKE 2", u"", u"", ""}});

    // Only a bin: every clip in bin index order (base names by first
    // appearance, then file order), whatever tables an earlier run left.
    expect_rows(rows_of(std::vector<EdlClip>{}, bin({u"b_v2", u"a_v1", u"B_v3.mov", u"c"}), c.tables, ExportOptions{true, true}),
        {{u"B", u"", u"V2", ""}, {u"B", u"", u"V3", ""}, {u"A", u"", u"V1", ""}, {u"C", u"", u"", ""}});
}

TEST(AnalysisRows, Filter)
{
    const Conform c;
    const std::vector<AnalysisRow> rows = rows_for(c, true, false);
    struct Case {
        const char16_t* search;
        std::vector<std::size_t> shown;
    };
    const Case cases[] = {
        {u"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {u"shot", {1, 8}},
        {u"SHOT", {1, 8}},               // capitals find the same rows
        {u"skipped", {9, 10}},           // the status is searched
        {u" ", {1, 2, 3, 5, 7, 8, 9, 10}}, // not trimmed: rows with a space
        {u"strasse", {6}},
        {u"stra\u00DFe", {}},            // the row shows STRASSE
        {u"v016", {}},                   // version columns are not searched
        {u"\u2192", {}},
        {u"nothing like it", {}},
    };
    for (const Case& cs : cases)
        EXPECT_EQ(filter_rows(rows, cs.search), cs.shown) << '"' << utf8(cs.search) << '"';
    EXPECT_TRUE(filter_rows({}, u"x").empty());
}
