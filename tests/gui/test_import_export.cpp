// The import and export workflow through the scripted dialog seam: every
// dialog, message, title and status text, the automatic second import, the
// match tables across new reads, and the bytes an export writes.

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "analysis/analysis_model.h"
#include "conform/conform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <ostream>
#include <string>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

// The filter string the EDL open dialog must receive, in Qt's form where two semicolons separate
// filters.
const QString EDL_FILTERS = QStringLiteral("EDL files (*.edl);;All files (*.*)");
// Bin listings name both *.ale and *.ALE, so upper-case ALE files show under every filter that
// mentions them.
const QString BIN_FILTERS =
    QStringLiteral("Bin listings (*.txt *.tab *.ale *.ALE);;Text files (*.txt);;Tab delimited (*.tab);;"
                   "ALE files (*.ale *.ALE);;All files (*.*)");
// Dialog titles are compared exactly, so a change to their wording in the window must be made here
// too.
const QString EDL_TITLE = QStringLiteral("Select Original EDL File");
const QString BIN_TITLE = QStringLiteral("Select Avid Bin File (Tab Delimited)");

class Workflow : public WindowTest {
protected:
    // Each DialogCall holds the dialog's kind, its parent, its title and, for open dialogs, the
    // filter string; calls are compared whole.
    DialogCall edl_dialog() const { return {"open_file", window.get(), EDL_TITLE, EDL_FILTERS}; }
    DialogCall bin_dialog() const { return {"open_file", window.get(), BIN_TITLE, BIN_FILTERS}; }
    // Every error box built by this helper carries the title Error; only the text varies.
    DialogCall error(const QString& text) const { return {"error", window.get(), "Error", text}; }
    DialogCall directory_dialog() const
    {
        // The output directory dialog must start in the folder holding the imported EDL.
        return {"directory", window.get(), "Select Output Directory",
                QFileInfo(cut()).absolutePath()};
    }

    /// Lets any pending 100 ms timer fire, with room to spare.
    static void let_timers_fire() { QTest::qWait(300); }

    /// An EDL whose read fails only when it decodes past the detector's sample.
    QString undecodable_edl() const
    {
        return write(QStringLiteral("undecodable.edl"), undecodable_after_the_sample("TITLE: BROKEN\n"));
    }
};

// ---- Imports ------------------------------------------------------------------------

TEST_F(Workflow, EdlImportRecordsReadsAndShows)
{
    build_shown();
    // dialogs.answer queues the value the next scripted dialog returns; answers are used in the
    // order given.
    dialogs.answer(cut());
    app->select_edl_file();
    // A single open dialog and no generated-EDL question: this cut carries no marker.
    ASSERT_EQ(dialogs.calls, (std::vector<DialogCall>{edl_dialog()}));
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->edl_entry->text(), cut());
    EXPECT_EQ(app->edl_clips.size(), 5u);
    EXPECT_EQ(app->edl_title, QStringLiteral("GUI TEST CUT"));
    EXPECT_EQ(app->edl_fcm, QStringLiteral("NON-DROP FRAME"));
    // Before a bin is read, the analysis lists the five events alone.
    EXPECT_EQ(app->analysis_model->rowCount(), 5) << "one row per event, before matching";
    EXPECT_TRUE(app->match_tables.empty()) << "no bin path yet: no matching";
}

TEST_F(Workflow, SecondImportMatchesAtOnce)
{
    build_shown();
    // import_both imports the EDL and then the bin, so the second import matches at once.
    import_both(cut(), bin());
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{edl_dialog(), bin_dialog()}));
    EXPECT_EQ(app->bin_entry->text(), bin());
    EXPECT_EQ(app->bin_clips.clip_count(), 6u);
    // 3 matched, 1 downgraded and 1 unmatched account for all five events.
    EXPECT_EQ(app->match_tables.matched_clips.size(), 3u);
    EXPECT_EQ(app->match_tables.downgrade_clips.size(), 1u);
    EXPECT_EQ(app->match_tables.unmatched_clips.size(), 1u);
    EXPECT_EQ(app->analysis_model->rowCount(), 7) << "five events and two unused bin clips";
}

/// Which open dialog a case cancels; the other file is imported first, so
/// that a timer started by the cancel would open the cancelled dialog again.
struct CancelCase {
    const char* name;
    bool edl; ///< the EDL dialog is cancelled (else the bin dialog)
};

class CancellingAnOpenDialog : public Workflow, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancellingAnOpenDialog, ChangesNothingAndStartsNoTimer)
{
    const CancelCase& c = GetParam();
    build_shown();
    // The file not under test is imported first, so the cancelled dialog is the one that would
    // have completed the pair.
    dialogs.answer(c.edl ? bin() : cut());
    c.edl ? app->select_bin_file() : app->select_edl_file();
    let_timers_fire(); // that import's own timer, while the option is off
    // Turned on only after that import's timer has fired, so any further dialog can only come from
    // a timer started by the cancel.
    app->auto_prompt_secondary = 1;
    // A copy of the rows, compared at the end to show the cancel rebuilt nothing.
    const auto rows_before = app->all_tree_items;

    // An empty path is how the scripted dialog reports a cancel.
    dialogs.answer(QString());
    c.edl ? app->select_edl_file() : app->select_bin_file();
    let_timers_fire();

    // A timer would have found one file imported and opened the other's
    // dialog: a third call.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{c.edl ? bin_dialog() : edl_dialog(),
                                                      c.edl ? edl_dialog() : bin_dialog()}));
    // The cancelled file's path stays empty, the other keeps its imported path, and both entries
    // show their paths.
    EXPECT_EQ(app->edl_file, c.edl ? QString() : cut());
    EXPECT_EQ(app->bin_file, c.edl ? bin() : QString());
    EXPECT_EQ(app->edl_entry->text(), app->edl_file);
    EXPECT_EQ(app->bin_entry->text(), app->bin_file);
    EXPECT_EQ(app->all_tree_items, rows_before);
}

INSTANTIATE_TEST_SUITE_P(Either, CancellingAnOpenDialog,
                         ::testing::Values(CancelCase{"edl_dialog", true}, CancelCase{"bin_dialog", false}), RowName());

struct ReadFailure {
    const char* name;
    bool edl; ///< which import fails
    QByteArray bytes;
    const char* message; ///< the reader's own text after the prefix; empty: any
};

// The bin cases give the reader's exact message; the EDL case leaves it empty and only asks that
// some message follows the prefix.
const ReadFailure READ_FAILURES[] = {
    {"empty_bin", false, "", "Empty bin file"},
    {"bin_without_name_column", false, "Clip\tTape\nA_v1\tT\n", "Could not find 'Name' column in bin file"},
    {"whitespace_only_bin", false, "\n", "Could not find 'Name' column in bin file"},
    {"undecodable_edl", true, {}, ""},
};

class ReadFailures : public Workflow, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(ReadFailures, KeepThePreviousListAndGoOn)
{
    const ReadFailure& c = GetParam();
    build_shown();
    import_both(cut(), bin());
    const std::size_t events = app->edl_clips.size();
    const std::size_t clips = app->bin_clips.clip_count();
    // Emptying the tables by hand means they can be non-empty at the end only if matching ran
    // again after the failed read.
    app->match_tables = MatchTables{}; // to see that matching runs again
    // Clearing the log makes index 0 the open dialog and index 1 the error box.
    dialogs.calls.clear();

    QString path;
    if (c.edl) {
        path = undecodable_edl();
    } else {
        // Bin failures come from the row's bytes written to a file; the EDL failure comes from
        // undecodable_edl.
        path = dir_.filePath(QStringLiteral("failing.txt"));
        write_bytes(path, c.bytes);
    }
    dialogs.answer(path);
    c.edl ? app->select_edl_file() : app->select_bin_file();

    ASSERT_EQ(dialogs.calls.size(), 2u) << "no generated-EDL question";
    const DialogCall& box = dialogs.calls[1];
    // expect_read_failure_box checks the box for the failing reader, and read_failure_prefix gives
    // the text the reader's message is appended to.
    expect_read_failure_box(box, c.edl);
    const QString prefix = read_failure_prefix(c.edl);
    // An empty message in the table accepts any text, as long as something follows the prefix.
    if (*c.message != '\0') {
        EXPECT_EQ(box.text, prefix + QString::fromLatin1(c.message));
    } else {
        EXPECT_GT(box.text.size(), prefix.size()) << "the reader's message follows";
    }

    // The path, its entry and the list stay as they were; the matching
    // that follows runs on them.
    EXPECT_EQ(c.edl ? app->edl_file : app->bin_file, c.edl ? cut() : bin());
    EXPECT_EQ((c.edl ? app->edl_entry : app->bin_entry)->text(), c.edl ? cut() : bin());
    EXPECT_EQ(app->edl_clips.size(), events);
    EXPECT_EQ(app->bin_clips.clip_count(), clips);
    // Non-empty tables after the reset show that matching ran again on the kept lists.
    EXPECT_FALSE(app->match_tables.empty());
}

INSTANTIATE_TEST_SUITE_P(EachReader, ReadFailures, ::testing::ValuesIn(READ_FAILURES), RowName());

/// An import that fails while the automatic second import is on.
struct FailedInChain {
    const char* name;
    bool bin_fails;  ///< else the EDL fails, with the bin imported first
    bool prompted;   ///< opened by the first import's timer, else by hand
};

class AFailedImport : public Workflow, public ::testing::WithParamInterface<FailedInChain> {};

TEST_P(AFailedImport, EndsTheChainWithoutOpeningItsDialogAgain)
{
    // A failed read records no path: a timer would find that path still
    // missing and open the same dialog again, until the user cancelled.
    const FailedInChain& c = GetParam();
    build_shown();
    const QString broken = dir_.filePath(QStringLiteral("broken.txt"));
    // An empty file fails the bin reader with Empty bin file, as the read failure table shows.
    write_bytes(broken, "");
    // By hand: the good file is imported while the option is off and its timer is let fire, then
    // the failing dialog is opened directly.
    if (!c.prompted) {
        if (c.bin_fails)
            dialogs.answer(cut());
        else
            dialogs.answer(bin());
        c.bin_fails ? app->select_edl_file() : app->select_bin_file();
        let_timers_fire(); // its own timer, while the option is off
    }
    app->auto_prompt_secondary = 1;
    // Prompted: answers for both dialogs are queued, the good file's first, and the failing dialog
    // is opened by the good import's timer.
    if (c.prompted)
        dialogs.answer(c.bin_fails ? cut() : bin());
    dialogs.answer(c.bin_fails ? broken : undecodable_edl());
    if (c.prompted)
        c.bin_fails ? app->select_edl_file() : app->select_bin_file();
    else
        c.bin_fails ? app->select_bin_file() : app->select_edl_file();
    // Waits until the single error box appears, then twice more for any timer the failure might
    // have started.
    QTRY_COMPARE(dialogs.of_kind(QStringLiteral("error")).size(), 1u);
    let_timers_fire();
    let_timers_fire();

    const DialogCall failed_dialog = c.bin_fails ? bin_dialog() : edl_dialog();
    std::size_t times = 0;
    // Counts how often the failing file's open dialog appeared; a chain that retried would make
    // this more than one.
    for (const DialogCall& call : dialogs.calls)
        times += call == failed_dialog ? 1 : 0;
    EXPECT_EQ(times, 1u) << "exactly one dialog for the file that failed";
    EXPECT_EQ(dialogs.calls.back().kind, QStringLiteral("error")) << "nothing after the error box";
    expect_read_failure_box(dialogs.calls.back(), !c.bin_fails);
    // The failing file's path stays empty while the first import's path stays set.
    EXPECT_TRUE((c.bin_fails ? app->bin_file : app->edl_file).isEmpty());
    EXPECT_FALSE((c.bin_fails ? app->edl_file : app->bin_file).isEmpty()) << "the first import stays";
}

INSTANTIATE_TEST_SUITE_P(WhileTheSecondImportIsOn, AFailedImport,
                         ::testing::Values(FailedInChain{"prompted_bin", true, true},
                                           FailedInChain{"prompted_edl", false, true},
                                           FailedInChain{"bin_by_hand", true, false},
                                           FailedInChain{"edl_by_hand", false, false}),
                         RowName());

// ---- Generated EDL --------------------------------------------------------------------

struct MarkerCase {
    const char* name;
    const char* file;
    bool asks;
};

class GeneratedMarker : public Workflow, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(GeneratedMarker, IsLookedForCaseSensitively)
{
    const MarkerCase& c = GetParam();
    build_shown();
    const QString path = gui_data(QString::fromLatin1(c.file));
    dialogs.answer(path);
    // true answers yes, so the import of the marked file goes on.
    if (c.asks)
        dialogs.answer(true);
    app->select_edl_file();
    // One call without the marker, two with it: the open dialog and the question.
    ASSERT_EQ(dialogs.calls.size(), c.asks ? 2u : 1u);
    if (c.asks) {
        EXPECT_EQ(dialogs.calls[1], (DialogCall{"yes_no", window.get(), "Previously Generated EDL Detected",
                                                "This EDL appears to have been generated by Kestrin.\n\n"
                                                "Do you want to continue?"}));
    }
    EXPECT_EQ(app->edl_file, path) << "yes, or no question: imported";
    EXPECT_FALSE(app->edl_clips.empty());
}

// The marker counts even inside a line, but not in lower case; cut.edl has none.
INSTANTIATE_TEST_SUITE_P(Files, GeneratedMarker,
                         ::testing::Values(MarkerCase{"generated", "generated.edl", true},
                                           MarkerCase{"marker_in_line", "marker_in_line.edl", true},
                                           MarkerCase{"marker_lower_case", "marker_lower_case.edl", false},
                                           MarkerCase{"cut", "cut.edl", false}),
                         RowName());

/// What was imported before the generated EDL that the user declines.
struct DeclineCase {
    const char* name;
    bool edl_before; ///< else the bin alone: a timer would open the EDL dialog again
};

class AnsweringNoToTheGeneratedEdlQuestion : public Workflow, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(AnsweringNoToTheGeneratedEdlQuestion, ChangesNothingAndStartsNoTimer)
{
    const DeclineCase& c = GetParam();
    build_shown();
    if (c.edl_before) {
        import_both(cut(), bin());
    } else {
        dialogs.answer(bin());
        app->select_bin_file();
    }
    // Timers from these imports fire while the option is off, so they open nothing.
    let_timers_fire(); // the imports' own timers, while the option is off
    // With the option on, a timer started by the declined import would open a dialog during the
    // wait below.
    app->auto_prompt_secondary = 1;
    const QString edl_before = app->edl_file;
    const std::size_t events_before = app->edl_clips.size();
    const auto rows_before = app->all_tree_items;
    const std::size_t matched_before = app->match_tables.matched_clips.size();
    dialogs.calls.clear();

    dialogs.answer(gui_data(QStringLiteral("generated.edl")));
    // false answers no to the generated-EDL question.
    dialogs.answer(false);
    app->select_edl_file();

    // Two calls, the open dialog and the question: the import stops there.
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(app->edl_file, edl_before);
    EXPECT_EQ(app->edl_entry->text(), edl_before);
    EXPECT_EQ(app->edl_clips.size(), events_before);
    EXPECT_EQ(app->all_tree_items, rows_before);
    EXPECT_EQ(app->match_tables.matched_clips.size(), matched_before);

    // With both files imported a timer would find nothing to ask for; with the
    // bin path forgotten before it fires, it would open the bin dialog.
    if (c.edl_before)
        app->bin_file.clear();
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 2u) << "no timer, no further dialog";
}

INSTANTIATE_TEST_SUITE_P(Over, AnsweringNoToTheGeneratedEdlQuestion,
                         ::testing::Values(DeclineCase{"an_imported_pair", true}, DeclineCase{"a_bin_alone", false}),
                         RowName());

// ---- Automatic second import -------------------------------------------------------------

TEST_F(Workflow, SecondImportOpensAfterTheFirstWhenOn)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    // Both answers are queued up front; the second is used by the dialog the timer opens.
    dialogs.answer(cut());
    dialogs.answer(bin());
    app->select_edl_file();
    // Right after the call only the EDL dialog has opened; the bin dialog waits for the timer.
    EXPECT_EQ(dialogs.calls.size(), 1u) << "not before the timer fires";
    // QTRY_COMPARE keeps processing events until the second call arrives or its timeout passes.
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], bin_dialog());
    EXPECT_EQ(app->bin_file, bin());
    EXPECT_FALSE(app->match_tables.empty());
    // With both paths set, no further dialog appears during the wait.
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 2u) << "both paths set: the chain ends";
}

TEST_F(Workflow, SecondImportOfTheEdlAfterABin)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    dialogs.answer(bin());
    dialogs.answer(cut());
    app->select_bin_file();
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], edl_dialog());
    EXPECT_EQ(app->edl_file, cut());
}

TEST_F(Workflow, CancelledSecondImportEndsTheChain)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    dialogs.answer(cut());
    // An empty answer cancels the prompted bin dialog.
    dialogs.answer(QString());
    app->select_edl_file();
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    // No further dialog follows the cancel, and the bin path stays empty.
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(app->bin_file.isEmpty());
}

TEST_F(Workflow, NoSecondImportWhenOffOrWhenBothAreSet)
{
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    // With the option off, the EDL import's timer opens nothing.
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 1u) << "off: nothing opens by itself";

    dialogs.answer(bin());
    app->select_bin_file();
    // Option on, but the bin is already imported, so re-importing the EDL leaves both paths set
    // and the timer asks for nothing: three calls in all.
    app->auto_prompt_secondary = 1;
    dialogs.answer(cut());
    app->select_edl_file();
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 3u) << "both set: nothing opens";
}

TEST_F(Workflow, SecondImportReadsTheValueWhenTheTimerFires)
{
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    // Switched on after select_edl_file returns but before the timer fires; the bin dialog still
    // opens, so the option is read when the timer fires.
    app->auto_prompt_secondary = 1; // after the timer started, before it fires
    // Cancels that bin dialog, so the chain ends there.
    dialogs.answer(QString());
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], bin_dialog());
}

// ---- The match tables across reads ---------------------------------------------------------

TEST_F(Workflow, NewEventListEmptiesTheTablesOfThePreviousOne)
{
    build_shown();
    import_both(cut(), bin());
    ASSERT_EQ(app->match_tables.matched_clips.size(), 3u);

    // A bin that yields no clips: matching stops at its guard from now on.
    dialogs.answer(gui_data(QStringLiteral("header_only_bin.txt")));
    app->select_bin_file();
    ASSERT_TRUE(app->bin_clips.empty());

    // Another cut, read successfully: the tables described the old events
    // and would otherwise name their bin clips under the new timecodes.
    dialogs.answer(gui_data(QStringLiteral("second_cut.edl")));
    app->select_edl_file();
    EXPECT_EQ(app->edl_clips.size(), 2u);
    EXPECT_TRUE(app->match_tables.empty());
    // Two rows, one per new event, with no bin version and no tag, since the tables and the bin
    // are both empty.
    ASSERT_EQ(app->analysis_model->rowCount(), 2);
    for (const AnalysisRow& row : app->all_tree_items) {
        EXPECT_TRUE(row.bin_version.isEmpty()) << row.clip_name.toStdString();
        EXPECT_EQ(row.tag, RowTag::none);
    }

    // The export now has nothing to write and says so.
    dialogs.calls.clear();
    // With no tables and no clips, nothing is left to write and the export stops with the Empty
    // EDL box.
    app->process_files();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Empty EDL",
                                                        "Empty EDL\n Adjust your export settings."}}));
}

TEST_F(Workflow, FailedEdlReadKeepsTheTables)
{
    build_shown();
    import_both(cut(), bin());
    // Tables copied before the failing read and compared field by field after it.
    const MatchTables before = app->match_tables;
    dialogs.answer(undecodable_edl());
    app->select_edl_file();
    EXPECT_EQ(app->match_tables.matched_clips, before.matched_clips);
    EXPECT_EQ(app->match_tables.downgrade_clips, before.downgrade_clips);
}

TEST_F(Workflow, BinWithoutClipsKeepsTheTablesAndTheExportWritesWithThem)
{
    build_shown();
    import_both(cut(), bin());
    dialogs.answer(gui_data(QStringLiteral("header_only_bin.txt")));
    app->select_bin_file();
    EXPECT_TRUE(app->bin_clips.empty());
    // The empty bin leaves the three matched clips of the earlier match in place.
    EXPECT_EQ(app->match_tables.matched_clips.size(), 3u);

    // Rows of the earlier match, without statuses or colours, and no bin rows.
    ASSERT_EQ(app->analysis_model->rowCount(), 5);
    // The first row still shows its matched bin version V014, but with no tag.
    EXPECT_EQ(app->all_tree_items[0].clip_name, QStringLiteral("SH010_COMP"));
    EXPECT_EQ(app->all_tree_items[0].bin_version, QStringLiteral("V014"));
    EXPECT_EQ(app->all_tree_items[0].tag, RowTag::none);

    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();
    // The export writes the same bytes as the updates-only full conform, using the kept tables.
    EXPECT_EQ(read_bytes(output()), read_bytes(gui_data(QStringLiteral("cut_matched_updates.edl"))));
}

TEST_F(Workflow, ExportRunsMatchingWhenNoTablesExist)
{
    build_shown();
    // The bin holds no clips, so no matching has run; with the unchanged
    // events kept, every event is written under its own name.
    dialogs.answer(cut());
    app->select_edl_file();
    dialogs.answer(gui_data(QStringLiteral("header_only_bin.txt")));
    app->select_bin_file();
    // No tables: the bin had no clips to match against.
    ASSERT_TRUE(app->match_tables.empty());
    // Keeping unmatched events lets each event reach the output under its own name.
    app->keep_unmatched_check->click();
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();
    // A single success box shows the export ran matching itself and wrote the file.
    ASSERT_EQ(dialogs.of_kind("information").size(), 1u);
    const QByteArray written = read_bytes(output());
    EXPECT_TRUE(written.contains("* FROM CLIP NAME: SH010_COMP_v012.0000\n"));
    EXPECT_TRUE(written.contains("  5  A004C001 V"));
}

// ---- Export ------------------------------------------------------------------------------------

/// What is imported before an export that must stop, and what it says.
struct Precondition {
    const char* name;
    const char* edl; ///< a fixture, "empty" for an EDL without events, or nothing
    const char* bin; ///< a fixture, or nothing
    const char* title;
    const char* text;
};

// Each row supplies all but what its stop is about; the last pairs a second cut with the bin,
// which under the default options leaves nothing to write.
const Precondition PRECONDITIONS[] = {
    {"no_edl", nullptr, nullptr, "Error", "Please select an EDL file"},
    {"no_bin", "cut.edl", nullptr, "Error", "Please select a bin file"},
    {"no_events", "empty", "bin.txt", "Error", "No clips found in EDL file"},
    {"nothing_to_write", "second_cut.edl", "bin.txt", "Empty EDL", "Empty EDL\n Adjust your export settings."},
};

class ExportPreconditions : public Workflow, public ::testing::WithParamInterface<Precondition> {};

TEST_P(ExportPreconditions, StopWithTheirMessages)
{
    const Precondition& c = GetParam();
    build_shown();
    if (c.edl != nullptr) {
        QString edl = gui_data(QString::fromLatin1(c.edl));
        // empty names no fixture: a file holding only a TITLE line is written in its place.
        if (qstrcmp(c.edl, "empty") == 0) {
            edl = dir_.filePath(QStringLiteral("empty.edl"));
            write_bytes(edl, "TITLE: NOTHING\n");
        }
        dialogs.answer(edl);
        app->select_edl_file();
    }
    if (c.bin != nullptr) {
        dialogs.answer(gui_data(QString::fromLatin1(c.bin)));
        app->select_bin_file();
    }
    // The status is set to Error first, so Error afterwards shows the stops leave the status
    // alone.
    app->set_status(QStringLiteral("Error")); // left by an earlier export
    dialogs.calls.clear();
    app->process_files();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), c.title, c.text}}));
    EXPECT_EQ(app->status_var, QStringLiteral("Error")) << "the stops leave the status";
    // No stop creates the output file.
    EXPECT_FALSE(QFileInfo::exists(output()));
}

INSTANTIATE_TEST_SUITE_P(Each, ExportPreconditions, ::testing::ValuesIn(PRECONDITIONS), RowName());

/// The export options of a full conform and the file it must write.
struct FullConform {
    const char* name;
    bool downgrades;
    bool keep;
    const char* golden;
    const char* detail; ///< the success box's detail after the output path
};

class FullConforms : public Workflow, public ::testing::WithParamInterface<FullConform> {};

TEST_P(FullConforms, WriteTheExpectedBytes)
{
    const FullConform& c = GetParam();
    build_shown();
    import_both(cut(), bin());
    // Each click toggles its checkbox once before the export.
    if (c.downgrades)
        app->allow_downgrades_check->click();
    if (c.keep)
        app->keep_unmatched_check->click();
    dialogs.calls.clear();

    QString status_during_dialog;
    // The hook runs on each dialog call and captures the status label while the directory dialog
    // is open.
    dialogs.on_call = [&](const DialogCall& call) {
        if (call.kind == QStringLiteral("directory"))
            status_during_dialog = app->status_label->text();
    };
    dialogs.answer(out_dir());
    app->process_files();
    // Removed after the export because it captures locals by reference.
    dialogs.on_call = nullptr;

    // The directory dialog, then the success box whose detail is the output path followed by the
    // counts.
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{directory_dialog(),
                                       {"information", window.get(), "Success", "Export completed!",
                                        output() + QString::fromLatin1(c.detail)}}));
    // The label reads Processing... while the folder is being picked and Ready afterwards.
    EXPECT_EQ(status_during_dialog, QStringLiteral("Processing..."));
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    EXPECT_EQ(read_bytes(output()), read_bytes(gui_data(QString::fromLatin1(c.golden))));
}

// With no options only the updated event is written; with downgrades allowed and unmatched events
// kept, all five are.
INSTANTIATE_TEST_SUITE_P(Options, FullConforms,
                         ::testing::Values(FullConform{"updates_only", false, false, "cut_matched_updates.edl",
                                                       "\n1 event written, 1 updated."},
                                           FullConform{"everything", true, true, "cut_matched_all.edl",
                                                       "\n5 events written, 1 updated, 1 downgraded."}),
                         RowName());

TEST_F(Workflow, CancellingTheDirectoryDialogWritesNothing)
{
    build_shown();
    import_both(cut(), bin());
    dialogs.calls.clear();
    dialogs.answer(QString());
    app->process_files();
    // A cancelled directory dialog ends the export with status Ready and no file.
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{directory_dialog()});
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    EXPECT_FALSE(QFileInfo::exists(output()));
}

class ExistingOutput : public Workflow, public ::testing::WithParamInterface<bool> {};

TEST_P(ExistingOutput, AsksBeforeOverwriting)
{
    const bool overwrite = GetParam();
    build_shown();
    import_both(cut(), bin());
    // A file already at the output path brings up the overwrite question.
    write_bytes(output(), "an earlier export\n");
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    // true answers OK, false answers Cancel.
    dialogs.answer(overwrite);
    app->process_files();

    ASSERT_GE(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], (DialogCall{"ok_cancel", window.get(), "File Exists",
                                            "The file cut_matched.edl already exists.\n\n"
                                            "Do you want to overwrite it?"}));
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    // OK: a third call, the success box, and the golden bytes; Cancel: no further call, and the
    // old content stays.
    if (overwrite) {
        EXPECT_EQ(dialogs.calls.size(), 3u);
        EXPECT_EQ(read_bytes(output()), read_bytes(gui_data(QStringLiteral("cut_matched_updates.edl"))));
    } else {
        EXPECT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(read_bytes(output()), QByteArray("an earlier export\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExistingOutput, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             // Instance names ok and cancel for the two answers.
                             return std::string(row.param ? "ok" : "cancel");
                         });

/// Why the write of an export fails.
struct WriteFailure {
    const char* name;
    bool folder_in_the_way; ///< else the chosen folder is gone
};

class WriteFailures : public Workflow, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFailures, EndInErrorStatus)
{
    const WriteFailure& c = GetParam();
    build_shown();
    import_both(cut(), bin());
    // Either a folder made at the output path itself, or a chosen folder that was never created.
    const QString chosen = c.folder_in_the_way ? out_dir() : dir_.filePath(QStringLiteral("gone"));
    if (c.folder_in_the_way)
        QDir().mkpath(output());
    dialogs.calls.clear();
    dialogs.answer(chosen);
    // The folder at the output path counts as an existing output, so the overwrite question comes
    // first and is answered yes.
    if (c.folder_in_the_way)
        dialogs.answer(true);
    const MatchTables before = app->match_tables;
    app->process_files();

    const DialogCall& last = dialogs.calls.back();
    EXPECT_EQ(last.kind, QStringLiteral("error"));
    EXPECT_EQ(last.title, QStringLiteral("Error"));
    // The error text is the prefix followed by a non-empty reason.
    EXPECT_TRUE(last.text.startsWith(QStringLiteral("Error generating EDL: "))) << last;
    EXPECT_GT(last.text.size(), QStringLiteral("Error generating EDL: ").size());
    EXPECT_EQ(dialogs.of_kind("information").size(), 0u);
    EXPECT_EQ(app->status_var, QStringLiteral("Error"));
    EXPECT_EQ(app->status_label->text(), QStringLiteral("Error"));
    EXPECT_EQ(app->match_tables.matched_clips, before.matched_clips);
    // The overwrite question appears only when something stands at the output path.
    EXPECT_EQ(dialogs.of_kind("ok_cancel").size(), c.folder_in_the_way ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, WriteFailures,
                         ::testing::Values(WriteFailure{"folder_named_like_the_output", true},
                                           WriteFailure{"folder_gone", false}), RowName());

} // namespace
} // namespace kestrin::test
