// The import and export workflow through the scripted dialog seam: every
// dialog, message, title and status text, the automatic second import, the
// match tables across new reads, and the bytes an export writes.

#include "gui_test_support.h"

#include "analysis/analysis_model.h"
#include "conform/conform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace kestrin::testing {
namespace {

const QString EDL_FILTERS = QStringLiteral("EDL files (*.edl);;All files (*.*)");
const QString BIN_FILTERS =
    QStringLiteral("Text files (*.txt);;Tab delimited (*.tab);;ALE files (*.ale *.ALE);;All files (*.*)");
const QString EDL_TITLE = QStringLiteral("Select Original EDL File");
const QString BIN_TITLE = QStringLiteral("Select Avid Bin File (Tab Delimited)");

class Workflow : public WindowTest {
protected:
    QString cut() const { return gui_data(QStringLiteral("cut.edl")); }
    QString bin() const { return gui_data(QStringLiteral("bin.txt")); }
    QString output() const { return out_dir() + QStringLiteral("/cut_matched.edl"); }

    DialogCall edl_dialog() const { return {"open_file", window.get(), EDL_TITLE, EDL_FILTERS}; }
    DialogCall bin_dialog() const { return {"open_file", window.get(), BIN_TITLE, BIN_FILTERS}; }
    DialogCall error(const QString& text) const { return {"error", window.get(), "Error", text}; }
    DialogCall directory_dialog() const
    {
        return {"directory", window.get(), "Select Output Directory",
                QFileInfo(cut()).absolutePath()};
    }

    /// Lets any pending 100 ms timer fire, with room to spare.
    static void let_timers_fire() { QTest::qWait(300); }

    /// Writes a file of plain ASCII for the first 10,000 bytes, so that the
    /// detector says ASCII, with a byte invalid in it further on.
    QString undecodable_edl() const
    {
        const QString path = temp.filePath(QStringLiteral("undecodable.edl"));
        QByteArray bytes("TITLE: BROKEN\n");
        while (bytes.size() < 10500)
            bytes += "* COMMENT LINE THAT ONLY PADS THE FILE OUT\n";
        bytes += "\xff\xfe\n";
        write_bytes(path, bytes);
        return path;
    }
};

// ---- Imports ------------------------------------------------------------------------

TEST_F(Workflow, EdlImportRecordsReadsAndShows)
{
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    ASSERT_EQ(dialogs.calls, (std::vector<DialogCall>{edl_dialog()}));
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->edl_entry->text(), cut());
    EXPECT_EQ(app->edl_clips.size(), 5u);
    EXPECT_EQ(app->edl_title, QStringLiteral("GUI TEST CUT"));
    EXPECT_EQ(app->edl_fcm, QStringLiteral("NON-DROP FRAME"));
    EXPECT_EQ(app->analysis_model->rowCount(), 5) << "one row per event, before matching";
    EXPECT_TRUE(app->match_tables.empty()) << "no bin path yet: no matching";
}

TEST_F(Workflow, SecondImportMatchesAtOnce)
{
    build_shown();
    import_both(cut(), bin());
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{edl_dialog(), bin_dialog()}));
    EXPECT_EQ(app->bin_entry->text(), bin());
    EXPECT_EQ(app->bin_clips.clip_count(), 6u);
    EXPECT_EQ(app->match_tables.matched_clips.size(), 3u);
    EXPECT_EQ(app->match_tables.downgrade_clips.size(), 1u);
    EXPECT_EQ(app->match_tables.unmatched_clips.size(), 1u);
    EXPECT_EQ(app->analysis_model->rowCount(), 7) << "five events and two unused bin clips";
}

TEST_F(Workflow, CancellingEitherOpenDialogChangesNothingAndStartsNoTimer)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    dialogs.answer(QString());
    app->select_edl_file();
    dialogs.answer(QString());
    app->select_bin_file();
    let_timers_fire();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{edl_dialog(), bin_dialog()}));
    EXPECT_TRUE(app->edl_file.isEmpty());
    EXPECT_TRUE(app->bin_file.isEmpty());
    EXPECT_TRUE(app->edl_entry->text().isEmpty());
}

struct ReadFailure {
    const char* name;
    bool edl; ///< which import fails
    QByteArray bytes;
    const char* message; ///< the reader's own text after the prefix; empty: any
};

TEST_F(Workflow, ReadFailuresKeepThePreviousListAndGoOn)
{
    const ReadFailure cases[] = {
        {"empty bin", false, "", "Empty bin file"},
        {"bin without name column", false, "Clip\tTape\nA_v1\tT\n",
         "Could not find 'Name' column in bin file"},
        {"whitespace-only bin", false, "\n", "Could not find 'Name' column in bin file"},
        {"undecodable edl", true, {}, ""},
    };
    for (const ReadFailure& c : cases) {
        SCOPED_TRACE(c.name);
        build_shown();
        import_both(cut(), bin());
        const std::size_t events = app->edl_clips.size();
        const std::size_t clips = app->bin_clips.clip_count();
        app->match_tables = MatchTables{}; // to see that matching runs again
        dialogs.calls.clear();

        QString path;
        if (c.edl) {
            path = undecodable_edl();
        } else {
            path = temp.filePath(QStringLiteral("failing.txt"));
            write_bytes(path, c.bytes);
        }
        dialogs.answer(path);
        c.edl ? app->select_edl_file() : app->select_bin_file();

        ASSERT_EQ(dialogs.calls.size(), 2u) << "no generated-EDL question";
        const DialogCall& box = dialogs.calls[1];
        EXPECT_EQ(box.kind, QStringLiteral("error"));
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        const QString prefix = c.edl ? QStringLiteral("Error parsing EDL file: ")
                                     : QStringLiteral("Error parsing bin file: ");
        EXPECT_TRUE(box.text.startsWith(prefix)) << box;
        if (*c.message != '\0')
            EXPECT_EQ(box.text, prefix + QString::fromLatin1(c.message));
        else
            EXPECT_GT(box.text.size(), prefix.size()) << "the reader's message follows";

        // The path, its entry and the list stay as they were; the matching
        // that follows runs on them.
        EXPECT_EQ(c.edl ? app->edl_file : app->bin_file, c.edl ? cut() : bin());
        EXPECT_EQ((c.edl ? app->edl_entry : app->bin_entry)->text(), c.edl ? cut() : bin());
        EXPECT_EQ(app->edl_clips.size(), events);
        EXPECT_EQ(app->bin_clips.clip_count(), clips);
        EXPECT_FALSE(app->match_tables.empty());
        window.reset();
        dialogs.calls.clear();
    }
}

TEST_F(Workflow, ReadFailureStillStartsTheSecondImport)
{
    // The failed bin read records no path, so the timer finds the EDL alone
    // and offers the bin dialog again.
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    let_timers_fire();
    app->auto_prompt_secondary = 1;
    const QString broken = temp.filePath(QStringLiteral("broken.txt"));
    write_bytes(broken, "");
    dialogs.answer(broken);
    app->select_bin_file();
    dialogs.answer(QString());
    QTRY_COMPARE(dialogs.calls.size(), 4u);
    EXPECT_EQ(dialogs.calls[2], error("Error parsing bin file: Empty bin file"));
    EXPECT_EQ(dialogs.calls[3], bin_dialog());
    EXPECT_TRUE(app->bin_file.isEmpty());
}

// ---- Generated EDL --------------------------------------------------------------------

TEST_F(Workflow, GeneratedMarkerIsLookedForCaseSensitively)
{
    const struct {
        const char* file;
        bool asks;
    } cases[] = {
        {"generated.edl", true},
        {"marker_in_line.edl", true},
        {"marker_lower_case.edl", false},
        {"cut.edl", false},
    };
    const DialogCall question{"yes_no", nullptr, "Previously Generated EDL Detected",
                              "This EDL appears to have been generated by Kestrin.\n\n"
                              "Do you want to continue?"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        build_shown();
        const QString path = gui_data(QString::fromLatin1(c.file));
        dialogs.answer(path);
        if (c.asks)
            dialogs.answer(true);
        app->select_edl_file();
        ASSERT_EQ(dialogs.calls.size(), c.asks ? 2u : 1u);
        if (c.asks) {
            DialogCall expected = question;
            expected.parent = window.get();
            EXPECT_EQ(dialogs.calls[1], expected);
        }
        EXPECT_EQ(app->edl_file, path) << "yes, or no question: imported";
        EXPECT_FALSE(app->edl_clips.empty());
        window.reset();
        dialogs.calls.clear();
    }
}

TEST_F(Workflow, AnsweringNoToTheGeneratedEdlQuestionChangesNothing)
{
    build_shown();
    import_both(cut(), bin());
    app->auto_prompt_secondary = 1;
    const auto rows_before = app->all_tree_items;
    const std::size_t matched_before = app->match_tables.matched_clips.size();
    dialogs.calls.clear();

    dialogs.answer(gui_data(QStringLiteral("generated.edl")));
    dialogs.answer(false);
    app->select_edl_file();
    let_timers_fire();

    EXPECT_EQ(dialogs.calls.size(), 2u) << "no timer, no further dialog";
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->edl_entry->text(), cut());
    EXPECT_EQ(app->edl_clips.size(), 5u);
    EXPECT_EQ(app->all_tree_items, rows_before);
    EXPECT_EQ(app->match_tables.matched_clips.size(), matched_before);
}

// ---- Automatic second import -------------------------------------------------------------

TEST_F(Workflow, SecondImportOpensAfterTheFirstWhenOn)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    dialogs.answer(cut());
    dialogs.answer(bin());
    app->select_edl_file();
    EXPECT_EQ(dialogs.calls.size(), 1u) << "not before the timer fires";
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], bin_dialog());
    EXPECT_EQ(app->bin_file, bin());
    EXPECT_FALSE(app->match_tables.empty());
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
    dialogs.answer(QString());
    app->select_edl_file();
    QTRY_COMPARE(dialogs.calls.size(), 2u);
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(app->bin_file.isEmpty());
}

TEST_F(Workflow, NoSecondImportWhenOffOrWhenBothAreSet)
{
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    let_timers_fire();
    EXPECT_EQ(dialogs.calls.size(), 1u) << "off: nothing opens by itself";

    dialogs.answer(bin());
    app->select_bin_file();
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
    app->auto_prompt_secondary = 1; // after the timer started, before it fires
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
    ASSERT_EQ(app->analysis_model->rowCount(), 2);
    for (const AnalysisRow& row : app->all_tree_items) {
        EXPECT_TRUE(row.bin_version.isEmpty()) << row.clip_name.toStdString();
        EXPECT_EQ(row.tag, RowTag::none);
    }

    // The export now has nothing to write and says so.
    dialogs.calls.clear();
    app->process_files();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Empty EDL",
                                                        "Empty EDL\n Adjust your export settings."}}));
}

TEST_F(Workflow, FailedEdlReadKeepsTheTables)
{
    build_shown();
    import_both(cut(), bin());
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
    EXPECT_EQ(app->match_tables.matched_clips.size(), 3u);

    // Rows of the earlier match, without statuses or colours, and no bin rows.
    ASSERT_EQ(app->analysis_model->rowCount(), 5);
    EXPECT_EQ(app->all_tree_items[0].clip_name, QStringLiteral("SH010_COMP"));
    EXPECT_EQ(app->all_tree_items[0].bin_version, QStringLiteral("V014"));
    EXPECT_EQ(app->all_tree_items[0].tag, RowTag::none);

    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();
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
    ASSERT_TRUE(app->match_tables.empty());
    app->keep_unmatched_check->click();
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();
    ASSERT_EQ(dialogs.of_kind("information").size(), 1u);
    const QByteArray written = read_bytes(output());
    EXPECT_TRUE(written.contains("* FROM CLIP NAME: SH010_COMP_v012.0000\n"));
    EXPECT_TRUE(written.contains("  5  A004C001 V"));
}

// ---- Export ------------------------------------------------------------------------------------

TEST_F(Workflow, ExportPreconditionsStopWithTheirMessages)
{
    const QString empty_edl = temp.filePath(QStringLiteral("empty.edl"));
    write_bytes(empty_edl, "TITLE: NOTHING\n");
    struct Case {
        const char* name;
        QString edl;
        QString bin;
        DialogCall expected;
    };
    const Case cases[] = {
        {"no EDL", {}, {}, {"error", nullptr, "Error", "Please select an EDL file"}},
        {"no bin", cut(), {}, {"error", nullptr, "Error", "Please select a bin file"}},
        {"no events", empty_edl, bin(), {"error", nullptr, "Error", "No clips found in EDL file"}},
        {"nothing to write", gui_data(QStringLiteral("second_cut.edl")), bin(),
         {"error", nullptr, "Empty EDL", "Empty EDL\n Adjust your export settings."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build_shown();
        if (!c.edl.isEmpty()) {
            dialogs.answer(c.edl);
            app->select_edl_file();
        }
        if (!c.bin.isEmpty()) {
            dialogs.answer(c.bin);
            app->select_bin_file();
        }
        app->set_status(QStringLiteral("Error")); // left by an earlier export
        dialogs.calls.clear();
        app->process_files();
        DialogCall expected = c.expected;
        expected.parent = window.get();
        EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{expected});
        EXPECT_EQ(app->status_var, QStringLiteral("Error")) << "the stops leave the status";
        EXPECT_FALSE(QFileInfo::exists(output()));
        window.reset();
        dialogs.calls.clear();
    }
}

TEST_F(Workflow, FullConformWritesTheExpectedBytes)
{
    const struct {
        const char* name;
        bool downgrades;
        bool keep;
        const char* golden;
    } cases[] = {
        {"updates only", false, false, "cut_matched_updates.edl"},
        {"everything", true, true, "cut_matched_all.edl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build_shown();
        QFile::remove(output());
        import_both(cut(), bin());
        if (c.downgrades)
            app->allow_downgrades_check->click();
        if (c.keep)
            app->keep_unmatched_check->click();
        dialogs.calls.clear();

        QString status_during_dialog;
        dialogs.on_call = [&](const DialogCall& call) {
            if (call.kind == QStringLiteral("directory"))
                status_during_dialog = app->status_label->text();
        };
        dialogs.answer(out_dir());
        app->process_files();
        dialogs.on_call = nullptr;

        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{directory_dialog(),
                                           {"information", window.get(), "Success", "Export completed!",
                                            export_detail({true, output(), c.keep ? 5u : 1u + (c.downgrades ? 1u : 0u)})}}));
        EXPECT_EQ(status_during_dialog, QStringLiteral("Processing..."));
        EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
        EXPECT_EQ(read_bytes(output()), read_bytes(gui_data(QString::fromLatin1(c.golden))));
        window.reset();
        dialogs.calls.clear();
    }
}

TEST_F(Workflow, CancellingTheDirectoryDialogWritesNothing)
{
    build_shown();
    import_both(cut(), bin());
    dialogs.calls.clear();
    dialogs.answer(QString());
    app->process_files();
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{directory_dialog()});
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(Workflow, ExistingOutputAsksBeforeOverwriting)
{
    const DialogCall question{"ok_cancel", nullptr, "File Exists",
                              "The file cut_matched.edl already exists.\n\n"
                              "Do you want to overwrite it?"};
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "OK" : "Cancel");
        build_shown();
        import_both(cut(), bin());
        write_bytes(output(), "an earlier export\n");
        dialogs.calls.clear();
        dialogs.answer(out_dir());
        dialogs.answer(overwrite);
        app->process_files();

        ASSERT_GE(dialogs.calls.size(), 2u);
        DialogCall expected = question;
        expected.parent = window.get();
        EXPECT_EQ(dialogs.calls[1], expected);
        EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
        if (overwrite) {
            EXPECT_EQ(dialogs.calls.size(), 3u);
            EXPECT_EQ(read_bytes(output()),
                      read_bytes(gui_data(QStringLiteral("cut_matched_updates.edl"))));
        } else {
            EXPECT_EQ(dialogs.calls.size(), 2u);
            EXPECT_EQ(read_bytes(output()), QByteArray("an earlier export\n"));
        }
        window.reset();
        dialogs.calls.clear();
    }
}

TEST_F(Workflow, WriteFailuresEndInErrorStatus)
{
    const struct {
        const char* name;
        bool folder_in_the_way; ///< else the chosen folder is gone
    } cases[] = {{"folder named like the output", true}, {"folder gone", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build_shown();
        import_both(cut(), bin());
        const QString chosen =
            c.folder_in_the_way ? out_dir() : temp.filePath(QStringLiteral("gone"));
        if (c.folder_in_the_way)
            QDir().mkpath(output());
        dialogs.calls.clear();
        dialogs.answer(chosen);
        if (c.folder_in_the_way)
            dialogs.answer(true);
        const MatchTables before = app->match_tables;
        app->process_files();

        const DialogCall& last = dialogs.calls.back();
        EXPECT_EQ(last.kind, QStringLiteral("error"));
        EXPECT_EQ(last.title, QStringLiteral("Error"));
        EXPECT_TRUE(last.text.startsWith(QStringLiteral("Error generating EDL: "))) << last;
        EXPECT_GT(last.text.size(), QStringLiteral("Error generating EDL: ").size());
        EXPECT_EQ(dialogs.of_kind("information").size(), 0u);
        EXPECT_EQ(app->status_var, QStringLiteral("Error"));
        EXPECT_EQ(app->status_label->text(), QStringLiteral("Error"));
        EXPECT_EQ(app->match_tables.matched_clips, before.matched_clips);
        EXPECT_EQ(dialogs.of_kind("ok_cancel").size(), c.folder_in_the_way ? 1u : 0u);
        QDir(output()).removeRecursively();
        window.reset();
        dialogs.calls.clear();
    }
}

} // namespace
} // namespace kestrin::testing
