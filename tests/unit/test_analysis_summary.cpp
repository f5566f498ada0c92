// The summary line of the analysis: what each event's kind is under the
// options, what the export writes (the export rule's count, not a second
// decision), and what it says when a file yields nothing.

#include "analysis/analysis_summary.h"

#include "common/text_rules.h"
#include "tests/support/conform_inputs.h"
#include "tests/support/decisions.h"
#include "versioning/clip_names.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace kestrin;
using kestrin::test::bin;
using kestrin::test::counts_of;
using kestrin::test::decisions_of;
using kestrin::test::events;

namespace {

/// One event of each kind: an update, a same version, a downgrade, one with
/// no bin clip, and V014 against V14 (equal numbers, other text: an update).
const std::vector<EdlClip> CUT = events({u"a_v1", u"b_v2", u"c_v5", u"d_v1", u"e_v014"});
// Against CUT, a_v2 updates a_v1, b_v2 repeats b_v2, c_v3 is older than c_v5, d has no clip and
// e_v14 updates e_v014; unused_v1 serves no event but still counts among the bin's 5 clips.
const BinIndex BIN = bin({u"a_v2", u"b_v2", u"c_v3", u"e_v14", u"unused_v1"});

MatchTables matched()
{
    // The optional result is unwrapped without a check, so this helper relies on CUT and BIN
    // producing tables.
    return *perform_matching(CUT, BIN);
}

TEST(AnalysisSummary, CountsEachEventOnceAndTakesTheWrittenCountFromTheExportRule)
{
    const MatchTables tables = matched();
    const struct {
        const char* name;
        ExportOptions options;
        // The last count is the one written: 2 updates with both options off, 3 once the downgrade
        // is allowed, and all 5 events when unmatched clips are kept.
        OutcomeCounts expected;
        const char16_t* text;
    } cases[] = {
        {"both off", {false, false}, {5, 2, 0, 1, 1, 1, 0, 0, 0, 2},
         u"5 events: 2 updated, 1 downgrade skipped, 1 unchanged, 1 not in bin \u00b7 2 will be written"},
        {"downgrades on", {false, true}, {5, 2, 1, 0, 1, 1, 0, 0, 0, 3},
         u"5 events: 2 updated, 1 downgraded, 1 unchanged, 1 not in bin \u00b7 3 will be written"},
        {"keep on", {true, false}, {5, 2, 0, 1, 1, 1, 0, 0, 0, 5},
         u"5 events: 2 updated, 1 downgrade skipped, 1 unchanged, 1 not in bin \u00b7 5 will be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts and per-event decisions come from one call, so the written count can be checked
        // against the decisions rather than a second rule.
        const ExportDecisions decisions = decisions_of(CUT, tables, c.options);
        const OutcomeCounts& counts = decisions.counts;
        EXPECT_EQ(counts, c.expected);
        std::size_t included = 0;
        // Each event whose decision includes its clip adds one, and that total must equal the
        // written count.
        for (const ExportDecision& decision : decisions.events)
            included += decision.include_clip ? 1 : 0;
        EXPECT_EQ(counts.written, included);
        // Every event falls under exactly one kind, so the seven kinds add up to the number of
        // events.
        EXPECT_EQ(counts.updated + counts.downgraded + counts.downgrades_skipped + counts.unchanged
                      + counts.not_in_bin + counts.names_kept + counts.no_room_for_update,
                  counts.events);
        // The summary is given both files as loaded, with BIN's 5 clips.
        EXPECT_EQ(analysis_summary(counts, {true, true, BIN.clip_count()}), QString::fromUtf16(c.text));
    }
}

TEST(AnalysisSummary, SaysWhatIsMissingOrEmpty)
{
    const MatchTables none;
    const std::vector<EdlClip> no_events;
    const BinIndex no_clips;
    // Tables from a match run while the bin still held clips, used for a later bin that reads as
    // empty.
    const MatchTables earlier = matched();
    const std::vector<EdlClip> one_event = events({u"a_v1"});
    const BinIndex one_clip = bin({u"a_v2"});
    const MatchTables one_match = *perform_matching(one_event, one_clip);
    const struct {
        const char* name;
        // The cases hold references to the fixtures above, which must outlive the loop.
        const std::vector<EdlClip>& events;
        const BinIndex& bin;
        const MatchTables& tables;
        LoadedFiles loaded;
        const char16_t* text;
    } cases[] = {
        {"nothing loaded", no_events, no_clips, none, {false, false}, u""},
        {"EDL alone", CUT, no_clips, none, {true, false}, u"5 events \u00b7 no bin imported"},
        {"bin alone", no_events, BIN, none, {false, true}, u"5 bin clips \u00b7 no EDL imported"},
        {"EDL without events", no_events, no_clips, none, {true, false}, u"No events in the EDL"},
        {"EDL without events, bin", no_events, BIN, none, {true, true}, u"No events in the EDL"},
        {"bin without clips", CUT, no_clips, none, {true, true},
         u"5 events: 5 not in bin \u00b7 0 will be written \u00b7 no clips in the bin"},
        {"bin without clips after a match", CUT, no_clips, earlier, {true, true},
         u"5 events: 2 updated, 1 downgrade skipped, 1 unchanged, 1 not in bin \u00b7 2 will be written"
         u" \u00b7 no clips in the bin: the earlier bin's matches stay"},
        {"one of each", one_event, one_clip, one_match, {true, true}, u"1 event: 1 updated \u00b7 1 will be written"},
        {"one bin clip", no_events, one_clip, none, {false, true}, u"1 bin clip \u00b7 no EDL imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedFiles loaded = c.loaded;
        // The bin count is always taken from the case's own bin, so it cannot disagree with the
        // clips the case passes.
        loaded.bin_clips = c.bin.clip_count();
        // Default options are used; with no tables, each of CUT's 5 events counts as not in bin
        // and none is written.
        EXPECT_EQ(analysis_summary(counts_of(c.events, c.tables, ExportOptions{}), loaded), QString::fromUtf16(c.text));
    }
}

} // namespace
