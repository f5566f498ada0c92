// What the window shows is what the export writes: over generated cuts and
// bins, in both readings and under every option, each analysis row, the
// summary's counts, the export's counts and the change list's rows and
// totals agree with the file the export writes, read back.

#include "analysis/analysis_rows.h"
#include "analysis/analysis_summary.h"
#include "common/text_rules.h"
#include "conform/change_list.h"
#include "conform/conform.h"
#include "files/bin_reader.h"
#include "files/edl_in_place_writer.h"
#include "files/edl_reader.h"
#include "files/edl_whole_cut_reader.h"
#include "files/edl_writer.h"
#include "records/whole_cut_layout.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <random>
#include <string>
#include <vector>

using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

/// A cut and a bin made from one seed. The cut mixes cuts with and without
/// name comments, dissolves whose two sides share one edit, "AX" reels and
/// audio lines; the bin holds newer, equal and older versions of the cut's
/// clips, under tapes that can and cannot stand in an event line, and names
/// that can and cannot be written.
struct Generated {
    QString edl;
    QString bin;
};

Generated generate(unsigned seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const QStringList shots = {u"SH010_COMP"_s, u"SH020_COMP"_s, u"SH030_PLATE"_s, u"B002C011"_s, u"TITLE"_s};
    const auto timecode = [](int seconds) {
        return u"01:00:%1:00"_s.arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };

    Generated out;
    out.edl = u"TITLE: GENERATED\nFCM: NON-DROP FRAME\n"_s;
    const int events = 6 + pick(14);
    for (int n = 1; n <= events; ++n) {
        const QString number = u"%1"_s.arg(n, 3, 10, QLatin1Char('0'));
        const QString shot = shots[pick(int(shots.size()))];
        const QString name = shot + u"_v%1"_s.arg(1 + pick(6), 3, 10, QLatin1Char('0'));
        const bool ax = pick(6) == 0;
        const QString reel = ax ? u"AX"_s : u"R%1"_s.arg(n);
        const QString times = u" 00:00:10:00 00:00:15:00 "_s + timecode(n) + u' ' + timecode(n + 1) + u'\n';
        switch (pick(4)) {
        case 0: // a dissolve: its incoming side named by the TO comment
            out.edl += number + u"  "_s + reel + u"       V     C        00:00:10:00 00:00:10:00 "_s + timecode(n) + u' '
                + timecode(n) + u'\n';
            out.edl += number + u"  R"_s + number + u"       V     D    012"_s + times;
            out.edl += u"* FROM CLIP NAME: "_s + name + u"\n* TO CLIP NAME: "_s
                + shots[pick(int(shots.size()))] + u"_v002\n"_s;
            break;
        case 1: // picture and sound of one clip, and music on its own reel
            out.edl += number + u"  "_s + reel + u" V     C       "_s + times;
            out.edl += number + u"  MUSIC"_s + number + u" A     C       "_s + times;
            out.edl += u"* FROM CLIP NAME: "_s + name + u'\n';
            break;
        case 2: // no name comment: known by its reel
            out.edl += number + u"  "_s + name + u" V     C       "_s + times;
            break;
        default:
            out.edl += number + u"  "_s + reel + u" V     C       "_s + times;
            out.edl += u"* FROM CLIP NAME: "_s + name + u"\n* SOURCE FILE: "_s + name + u".mov\n"_s;
            break;
        }
        // Now and then a line in a form that neither reading takes (a
        // timecode without frames), which both pass over.
        if (n % 5 == 3 && seed % 2 == 0)
            out.edl += number + u"  R"_s + number + u" V     C       00:00:10:00 00:00:15:00 01:00:03 01:00:05:00\n"_s;
    }

    const QStringList tapes = {QString(), u"T1"_s, u"TAPE 2"_s, u"AX9"_s, u"T\u200B3"_s, u"T4"_s};
    const QStringList endings = {QString(), QString(), QString(), u"."_s, u" "_s};
    out.bin = u"Name\tTape\n"_s;
    for (const QString& shot : shots) {
        for (int clip = pick(3); clip > 0; --clip) {
            out.bin += shot + u"_v%1"_s.arg(1 + pick(7), 3, 10, QLatin1Char('0')) + endings[pick(int(endings.size()))]
                + u'\t' + tapes[pick(int(tapes.size()))] + u'\n';
        }
    }
    return out;
}

/// A clip name as the reader reads it back: trimmed, without trailing dots.
QString read_back(const QString& name)
{
    QStringView view = trimmed_view(name);
    while (view.endsWith(u'.'))
        view.chop(1);
    return view.toString();
}

/// The tables of a matching run, with some bin clips renamed to names that
/// would break the EDL's lines (the files a conform reads seldom give one
/// under a key that an event shares, so they are made here). A clip is
/// renamed wherever it stands, as one bin clip is the same for every event
/// that takes it (the two sides of an edit that share a name comment).
MatchTables tables_for(const EdlDocument& document, const BinIndex& bin)
{
    MatchTables tables = perform_matching(document.events, bin).value_or(MatchTables{});
    MatchTables changed = tables;
    changed.matched_clips = EventClipTable();
    changed.downgrade_clips = EventClipTable();
    const auto copy = [](const EventClipTable& from, EventClipTable& to) {
        for (const auto& [index, clip] : from) {
            BinClip kept = clip;
            if (qHash(clip.name) % 4 == 0)
                kept.name.insert(kept.name.size() / 2, u"\u2028"_s);
            to.emplace(index, kept);
        }
    };
    copy(tables.matched_clips, changed.matched_clips);
    copy(tables.downgrade_clips, changed.downgrade_clips);
    return changed;
}

/// The tag an event row carries for @p decision: an update in the colour of
/// its kind, an event that the export leaves out greyed.
RowTag tag_for(const ExportDecision& decision)
{
    if (decision.outcome == EventOutcome::updated)
        return RowTag::matched;
    if (decision.outcome == EventOutcome::downgraded)
        return RowTag::downgrade;
    return decision.include_clip ? RowTag::none : RowTag::skipped;
}

/// Whether the row of @p decision asks for a look: an update under its own
/// reel, a downgrade left aside, or a bin version that cannot be written.
bool needs_attention(const ExportDecision& decision)
{
    return decision.kept_reel || decision.outcome == EventOutcome::downgrade_skipped
        || decision.outcome == EventOutcome::name_unwritable || decision.outcome == EventOutcome::no_room_for_update;
}

/// The decisions counted here, one by one, to hold the export's own count to.
OutcomeCounts tally(const std::vector<ExportDecision>& decisions)
{
    OutcomeCounts counts;
    for (const ExportDecision& decision : decisions) {
        ++counts.events;
        counts.written += decision.include_clip ? 1 : 0;
        counts.reels_kept += decision.kept_reel ? 1 : 0;
        std::size_t* const kinds[] = {&counts.not_in_bin, &counts.unchanged, &counts.downgrades_skipped,
                                      &counts.updated,    &counts.downgraded, &counts.names_kept,
                                      &counts.no_room_for_update};
        ++*kinds[std::size_t(decision.outcome)];
    }
    return counts;
}

/// The analysis rows and the change list say each event's decision, and the
/// summary's and the list's counts are those of the decisions; (whole cut)
/// the list gives each passed-over line where it stands.
void check_rows_and_list(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                         const ExportDecisions& decisions, const std::vector<AnalysisRow>& rows,
                         const ChangeList& list)
{
    ASSERT_EQ(decisions.events.size(), document.events.size());
    EXPECT_EQ(decisions.counts, tally(decisions.events));
    std::vector<const ChangeListRow*> events;
    std::vector<std::size_t> passed_rows;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        if (list.rows[r].passed_over)
            passed_rows.push_back(r);
        else
            events.push_back(&list.rows[r]);
    }
    ASSERT_EQ(events.size(), document.events.size());
    EXPECT_EQ(list.totals.passed_over, document.passed_over.total());
    EXPECT_EQ(passed_rows.size(), document.whole_cut ? document.passed_over.total() : 0u);
    EXPECT_EQ(list.totals.passed_over_listed, passed_rows.size());
    EXPECT_EQ(list.totals.events, decisions.counts);

    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + ": " + rows[i].clip_name.toStdString());
        const ExportDecision& decision = decisions.events[i];
        const AnalysisRow& row = rows[i];
        EXPECT_EQ(row.event, i);
        EXPECT_EQ(row.tag, tag_for(decision));
        EXPECT_EQ(row.update, decision.takes_bin_version());
        EXPECT_EQ(row.not_in_bin, decision.outcome == EventOutcome::not_in_bin);
        EXPECT_EQ(row.attention, needs_attention(decision));

        const ChangeListRow& listed = *events[i];
        EXPECT_EQ(listed.event, document.events[i].event);
        EXPECT_EQ(listed.clip_name, document.events[i].clip_name);
        EXPECT_EQ(listed.outcome, decision.outcome);
        EXPECT_EQ(listed.written, decision.include_clip);
        EXPECT_EQ(listed.kept_reel, decision.kept_reel);
        EXPECT_EQ(listed.edl_version, row.edl_version);
        if (decision.include_clip) {
            EXPECT_EQ(listed.reel_written, decision.reel_to_use);
            EXPECT_EQ(listed.clip_name_written, decision.clip_name_to_use);
        }
        if (row.update) {
            EXPECT_EQ(u"\u2192 "_s + listed.bin_version, row.bin_version);
        }
    }
    const ChangeList again = make_change_list(document, tables, options, decisions);
    EXPECT_EQ(again.rows, list.rows) << "made again, the same";
    EXPECT_EQ(again.totals, list.totals);

    if (!document.whole_cut)
        return;
    // In the order of the lines, each passed-over line as it stands.
    const QStringList lines = document.whole_cut->text.split(u'\n');
    std::size_t passed = 0, event = 0, last_line = 0;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        std::size_t line = 0;
        if (list.rows[r].passed_over) {
            line = document.whole_cut->passed_over_lines.at(passed++);
            EXPECT_EQ(list.rows[r].line, trimmed_view(lines.at(qsizetype(line))).toString());
        } else {
            line = document.whole_cut->places.at(event++).line;
        }
        EXPECT_TRUE(r == 0 || line > last_line) << "row " << r << " out of order";
        last_line = line;
    }
}

/// Checks one reading under one set of options: the decisions made once,
/// the rows and the list that say them, and the file they write, read back.
void check_agreement(const EdlDocument& document, const BinIndex& bin, const ExportOptions& options)
{
    const MatchTables tables = tables_for(document, bin);
    const ExportDecisions decisions = decide_events(document, tables, options);
    const std::vector<AnalysisRow> rows = build_analysis_rows(document, bin, tables, decisions);
    ASSERT_GE(rows.size(), document.events.size());
    const ChangeList list = make_change_list(document, tables, options, decisions);
    check_rows_and_list(document, tables, options, decisions, rows, list);
    if (::testing::Test::HasFailure())
        return;

    if (document.whole_cut) {
        // Every line stays where it was: event i of the output is event i
        // of the input, changed exactly where its decision takes the bin's
        // version.
        const QByteArray bytes = render_whole_cut_edl(document, decisions.events);
        const EdlDocument again = parse_whole_cut_edl_text(QString::fromUtf8(bytes));
        ASSERT_EQ(again.events.size(), document.events.size());
        for (std::size_t i = 0; i < document.events.size(); ++i) {
            SCOPED_TRACE("event line " + std::to_string(i) + ": " + rows[i].clip_name.toStdString());
            const ExportDecision& decision = decisions.events[i];
            const EdlClip& before = document.events[i];
            const EdlClip& after = again.events[i];
            const bool changed = after.reel != before.reel || after.clip_name != before.clip_name;
            EXPECT_EQ(changed, decision.takes_bin_version());
            EXPECT_EQ(after.reel, decision.reel_to_use);
            if (document.whole_cut->places[i].has_name_comment()) {
                EXPECT_EQ(after.clip_name, read_back(decision.clip_name_to_use));
            }
            if (decision.kept_reel) {
                EXPECT_EQ(after.reel, before.reel);
            }
        }
        return;
    }

    // Read back, the written list holds the events the decisions include,
    // in order: an update under the bin's version, with the bin's reel
    // unless it keeps its own; every other event as it was read.
    const QByteArray bytes = render_updated_edl(document, decisions.events);
    const EdlDocument again = parse_edl_text(QString::fromUtf8(bytes));
    ASSERT_EQ(again.events.size(), decisions.counts.written);
    std::size_t k = 0;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const ExportDecision& decision = decisions.events[i];
        if (!decision.include_clip)
            continue;
        SCOPED_TRACE("event " + std::to_string(i) + ": " + rows[i].clip_name.toStdString());
        const EdlClip& before = document.events[i];
        const EdlClip& after = again.events[k++];
        EXPECT_EQ(after.reel, decision.reel_to_use);
        EXPECT_EQ(after.clip_name, read_back(decision.clip_name_to_use));
        if (!decision.takes_bin_version()) {
            EXPECT_EQ(after.clip_name, before.clip_name);
            EXPECT_EQ(after.reel, before.reel);
            continue;
        }
        const auto entry = tables.matched_clips.contains(i) ? tables.matched_clips.at(i) : tables.downgrade_clips.at(i);
        EXPECT_EQ(after.clip_name, read_back(entry.name));
        const QString bin_reel = entry.tape.isEmpty() ? entry.name : entry.tape;
        EXPECT_EQ(after.reel, decision.kept_reel ? before.reel : bin_reel);
    }
}

} // namespace

TEST(ExportAgreement, RowsSummaryCountsAndTheWrittenFileAgree)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const Generated generated = generate(seed);
        const BinIndex bin = parse_bin_text(generated.bin);
        for (const bool whole : {false, true}) {
            const EdlDocument document = whole ? parse_whole_cut_edl_text(generated.edl) : parse_edl_text(generated.edl);
            for (const ExportOptions options : {ExportOptions{false, false}, ExportOptions{true, false},
                                                ExportOptions{false, true}, ExportOptions{true, true}}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + (whole ? ", whole cut" : ", default reading")
                             + ", keep " + std::to_string(options.keep_unmatched_clips) + ", downgrades "
                             + std::to_string(options.allow_downgrades));
                check_agreement(document, bin, options);
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(ExportAgreement, TheGeneratorReachesEveryKindOfRow)
{
    // Otherwise the agreement above would hold for want of cases.
    std::size_t kept_reels = 0, unwritable_names = 0, no_room = 0, updates = 0, passed_over_listed = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const Generated generated = generate(seed);
        const BinIndex bin = parse_bin_text(generated.bin);
        for (const bool whole : {false, true}) {
            const EdlDocument document = whole ? parse_whole_cut_edl_text(generated.edl) : parse_edl_text(generated.edl);
            const MatchTables tables = tables_for(document, bin);
            const OutcomeCounts counts = decide_events(document, tables, ExportOptions{true, true}).counts;
            kept_reels += counts.reels_kept;
            unwritable_names += counts.names_kept;
            no_room += counts.no_room_for_update;
            updates += counts.updated;
            passed_over_listed += make_change_list(document, tables, ExportOptions{},
                                                   decide_events(document, tables, ExportOptions{}))
                                      .totals.passed_over_listed;
        }
    }
    EXPECT_GT(kept_reels, 10u);
    EXPECT_GT(unwritable_names, 10u);
    EXPECT_GT(no_room, 3u);
    EXPECT_GT(updates, 50u);
    EXPECT_GT(passed_over_listed, 10u);
}
