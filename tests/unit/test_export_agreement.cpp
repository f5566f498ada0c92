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

bool is_update(const AnalysisRow& row) { return row.bin_version.startsWith(u"\u2192"); }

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

/// The change list agrees with the analysis rows and the summary's counts,
/// and (whole cut) lists each passed-over line where it stands.
void check_change_list(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                       const std::vector<AnalysisRow>& rows, const AnalysisCounts& counts, const ChangeList& list)
{
    std::vector<const ChangeListRow*> events;
    std::vector<std::size_t> passed_rows;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        if (list.rows[r].outcome == ChangeOutcome::passed_over)
            passed_rows.push_back(r);
        else
            events.push_back(&list.rows[r]);
    }
    ASSERT_EQ(events.size(), document.events.size());
    EXPECT_EQ(list.totals.passed_over, document.passed_over.total());
    EXPECT_EQ(passed_rows.size(), document.whole_cut ? document.passed_over.total() : 0u);
    EXPECT_EQ(list.totals.passed_over_listed, passed_rows.size());

    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("change list row of event " + std::to_string(i) + ": " + rows[i].clip_name.toStdString());
        const ChangeListRow& row = *events[i];
        EXPECT_EQ(row.event, document.events[i].event);
        EXPECT_EQ(row.clip_name, document.events[i].clip_name);
        EXPECT_EQ(row.written, !rows[i].clip_name.endsWith(u"skipped)"));
        EXPECT_EQ(row.outcome == ChangeOutcome::updated, is_update(rows[i]) && rows[i].tag == RowTag::matched);
        EXPECT_EQ(row.outcome == ChangeOutcome::downgraded, is_update(rows[i]) && rows[i].tag == RowTag::downgrade);
        EXPECT_EQ(row.kept_reel, rows[i].clip_name.contains(u"keeps its own reel"));
        EXPECT_EQ(row.edl_version, rows[i].edl_version);
        if (is_update(rows[i])) {
            EXPECT_EQ(u"\u2192 "_s + row.bin_version, rows[i].bin_version);
        }
    }
    const ChangeListTotals& totals = list.totals;
    EXPECT_EQ(totals.events, counts.events);
    EXPECT_EQ(totals.written, counts.will_be_written);
    EXPECT_EQ(totals.updated, counts.updated);
    EXPECT_EQ(totals.downgraded, counts.downgraded);
    EXPECT_EQ(totals.reels_kept, counts.reels_kept);
    EXPECT_EQ(totals.unchanged, counts.unchanged);
    EXPECT_EQ(totals.downgrades_skipped, counts.downgrades_skipped);
    EXPECT_EQ(totals.not_in_bin, counts.not_in_bin);
    EXPECT_EQ(totals.names_kept, counts.names_unwritable);
    EXPECT_EQ(totals.no_room_for_update, counts.no_room_for_update);
    const ChangeList again = make_change_list(document, tables, options);
    EXPECT_EQ(again.rows, list.rows) << "made again, the same";
    EXPECT_EQ(again.totals, list.totals);

    if (!document.whole_cut)
        return;
    // In the order of the lines, each passed-over line as it stands.
    const QStringList lines = document.whole_cut->text.split(u'\n');
    std::size_t passed = 0, event = 0, last_line = 0;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        std::size_t line = 0;
        if (list.rows[r].outcome == ChangeOutcome::passed_over) {
            line = document.whole_cut->passed_over_lines.at(passed++);
            EXPECT_EQ(list.rows[r].line, trimmed_view(lines.at(qsizetype(line))).toString());
        } else {
            line = document.whole_cut->places.at(event++).line;
        }
        EXPECT_TRUE(r == 0 || line > last_line) << "row " << r << " out of order";
        last_line = line;
    }
}

/// Checks one reading under one set of options.
void check_agreement(const EdlDocument& document, const BinIndex& bin, const ExportOptions& options)
{
    const MatchTables tables = tables_for(document, bin);
    const std::vector<AnalysisRow> rows = build_analysis_rows(document, bin, tables, options);
    const AnalysisCounts counts = count_analysis(document, bin, tables, options);
    const ExportCount exported = count_export(document, tables, options);
    ASSERT_GE(rows.size(), document.events.size());
    const ChangeList list = make_change_list(document, tables, options);
    check_change_list(document, tables, options, rows, counts, list);
    // The change list's event rows, in event order.
    std::vector<const ChangeListRow*> listed;
    for (const ChangeListRow& row : list.rows)
        if (row.outcome != ChangeOutcome::passed_over)
            listed.push_back(&row);

    // The summary and the export count what the rows show.
    std::size_t updates = 0, downgrades = 0, written = 0, reels_kept = 0;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const AnalysisRow& row = rows[i];
        updates += is_update(row) && row.tag == RowTag::matched ? 1 : 0;
        downgrades += is_update(row) && row.tag == RowTag::downgrade ? 1 : 0;
        written += row.clip_name.endsWith(u"skipped)") ? 0 : 1;
        reels_kept += row.clip_name.contains(u"keeps its own reel") ? 1 : 0;
    }
    EXPECT_EQ(counts.updated, updates);
    EXPECT_EQ(counts.downgraded, downgrades);
    EXPECT_EQ(counts.will_be_written, written);
    EXPECT_EQ(counts.reels_kept, reels_kept);
    EXPECT_EQ(exported.events, written);
    EXPECT_EQ(exported.updated, updates + downgrades);
    EXPECT_EQ(exported.reels_kept, reels_kept);

    if (document.whole_cut) {
        // Every line stays where it was: event i of the output is event i
        // of the input, changed exactly where its row says so.
        WholeCutCount count;
        const QByteArray bytes = render_whole_cut_edl(document, tables, options, &count);
        EXPECT_EQ(count.events, written);
        EXPECT_EQ(count.updated, updates + downgrades);
        EXPECT_EQ(count.reels_kept, reels_kept);
        const EdlDocument again = parse_whole_cut_edl_text(QString::fromUtf8(bytes));
        ASSERT_EQ(again.events.size(), document.events.size());
        for (std::size_t i = 0; i < document.events.size(); ++i) {
            SCOPED_TRACE("event line " + std::to_string(i) + ": " + rows[i].clip_name.toStdString());
            const EdlClip& before = document.events[i];
            const EdlClip& after = again.events[i];
            const bool changed = after.reel != before.reel || after.clip_name != before.clip_name;
            EXPECT_EQ(changed, is_update(rows[i]));
            // The change list's written reel and clip name are those of the line.
            EXPECT_EQ(after.reel, listed[i]->reel_written);
            if (document.whole_cut->places[i].has_name_comment()) {
                EXPECT_EQ(after.clip_name, read_back(listed[i]->clip_name_written));
            }
            if (rows[i].clip_name.contains(u"keeps its own reel")) {
                EXPECT_EQ(after.reel, before.reel);
            }
        }
        return;
    }

    // Read back, the written list holds the rows that are not skipped, in
    // order: an update under the bin's version, with the bin's reel unless
    // its row says it keeps its own; every other event as it was read.
    const QByteArray bytes = render_updated_edl(document, tables, options);
    const EdlDocument again = parse_edl_text(QString::fromUtf8(bytes));
    ASSERT_EQ(again.events.size(), written);
    std::size_t k = 0;
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const AnalysisRow& row = rows[i];
        if (row.clip_name.endsWith(u"skipped)"))
            continue;
        SCOPED_TRACE("event " + std::to_string(i) + ": " + row.clip_name.toStdString());
        const EdlClip& before = document.events[i];
        const EdlClip& after = again.events[k++];
        EXPECT_EQ(after.reel, listed[i]->reel_written);
        EXPECT_EQ(after.clip_name, read_back(listed[i]->clip_name_written));
        if (!is_update(row)) {
            EXPECT_EQ(after.clip_name, before.clip_name);
            EXPECT_EQ(after.reel, before.reel);
            continue;
        }
        const auto entry = tables.matched_clips.contains(i) ? tables.matched_clips.at(i) : tables.downgrade_clips.at(i);
        EXPECT_EQ(after.clip_name, read_back(entry.name));
        const QString bin_reel = entry.tape.isEmpty() ? entry.name : entry.tape;
        EXPECT_EQ(after.reel, row.clip_name.contains(u"keeps its own reel") ? before.reel : bin_reel);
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
            const AnalysisCounts counts = count_analysis(document, bin, tables, ExportOptions{true, true});
            kept_reels += counts.reels_kept;
            unwritable_names += counts.names_unwritable;
            no_room += counts.no_room_for_update;
            updates += counts.updated;
            passed_over_listed += make_change_list(document, tables, ExportOptions{}).totals.passed_over_listed;
        }
    }
    EXPECT_GT(kept_reels, 10u);
    EXPECT_GT(unwritable_names, 10u);
    EXPECT_GT(no_room, 3u);
    EXPECT_GT(updates, 50u);
    EXPECT_GT(passed_over_listed, 10u);
}
