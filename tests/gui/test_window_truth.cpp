// What the window shows is what it holds: a failed import changes nothing,
// the path entries cannot be typed into, the window refuses files that are
// not regular files, the status bar sums up the analysis, the success box
// names the file written, the wait cursor shows while work runs (never over
// a dialog), and very long clip names stay cheap to draw.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"
#include "app/summary_label.h"
#include "tests/support/special_files.h"
#include "tests/support/row_name.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

// Checks that the window shows only what it really holds. WindowTruth takes a Shown snapshot of
// the paths, entries, rows and summary before an action that must fail, and compares it after. The
// scripted dialogs stub replies from the queue that answer() fills and records each dialog in
// calls, in order. An open dialog that ends in an error box therefore leaves two calls: the
// chooser, then the error. Two parameterised suites cross failing bins and special file kinds with
// the role chosen, and plain tests hold display_text and tooltip_text to their limits.
const QString EDL_PREFIX = read_failure_prefix(true);
// Error texts are checked as prefix plus reason, so the prefix comes from the same helper the
// window uses rather than being spelled out here.
const QString BIN_PREFIX = read_failure_prefix(false);

class WindowTruth : public WindowTest {
protected:
    /// An EDL whose read fails only when it decodes past the detector's sample.
    QString binary_edl() const
    {
        // The first line is a readable title, so the file gets past the sample check; the read
        // fails only in the later full decode.
        return write(QStringLiteral("binary.edl"), undecodable_after_the_sample("TITLE: NOT THIS ONE\n"));
    }

    // Zero bytes, which the bin import turns into "Empty bin file" after BIN_PREFIX.
    QString empty_bin() const { return write(QStringLiteral("empty.txt"), {}); }

    /// What the window shows and holds about its two files.
    struct Shown {
        // Both the stored path and its entry's text are kept, so a change to either one alone
        // still shows.
        QString edl_file, edl_entry, bin_file, bin_entry;
        std::vector<AnalysisRow> rows;
        QString summary;
        // Defaulted equality compares every field, rows included, so any one change makes the
        // snapshots differ.
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        // Reads the live state on each call, so one snapshot is taken before the action and one
        // after it.
        return {app->edl_file, app->edl_entry->text(), app->bin_file, app->bin_entry->text(),
                app->all_tree_items, app->summary_label->text()};
    }
};

// ---- A failed import changes nothing ---------------------------------------------

TEST_F(WindowTruth, FailedEdlImportKeepsTheShownFilesAndTheExportNamesTheFileRead)
{
    build_shown();
    import_both(cut(), bin());
    const Shown before = shown();
    // Clearing here leaves only the failing import's calls: calls[0] is its open dialog and
    // calls[1] its error.
    dialogs.calls.clear();

    dialogs.answer(binary_edl());
    app->select_edl_file();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.calls[1].text.startsWith(EDL_PREFIX)) << dialogs.calls[1];
    EXPECT_TRUE(shown() == before) << "the path, its entry or the list changed";

    // The export still uses the cut read before. Its output() exists and no binary_matched.edl
    // does, so the output name comes from the EDL kept, not from the path last chosen.
    dialogs.answer(out_dir());
    app->process_files();
    EXPECT_TRUE(QFileInfo::exists(output()));
    EXPECT_FALSE(QFileInfo::exists(out_dir() + QStringLiteral("/binary_matched.edl")))
        << "an output named after a file that was never read";
}

/// A failing bin import over a bin read before, or as the first bin.
class FailedBinImport : public WindowTruth, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedBinImport, KeepsTheShownFiles)
{
    // true: a good bin is read before the failing one; false: the failing bin is the first.
    const bool bin_before = GetParam();
    build_shown();
    dialogs.answer(cut());
    app->select_edl_file();
    if (bin_before) {
        dialogs.answer(bin());
        app->select_bin_file();
    }
    const Shown before = shown();
    dialogs.calls.clear();

    dialogs.answer(empty_bin());
    app->select_bin_file();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].text, BIN_PREFIX + QStringLiteral("Empty bin file"));
    EXPECT_TRUE(shown() == before) << "the path, its entry or the list changed";

    // With no bin ever read, Process must ask for a bin; the EDL that was read keeps it from
    // asking for one.
    if (!bin_before) {
        // Not "Empty EDL": no bin was read, and the window says so.
        dialogs.calls.clear();
        app->process_files();
        EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Error", "Please select a bin file"}}));
    }
}

// The generator turns true and false into readable suite names.
INSTANTIATE_TEST_SUITE_P(Bins, FailedBinImport, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "over_a_bin_read_before" : "as_the_first_bin");
});

TEST_F(WindowTruth, FirstImportFailingLeavesTheWindowEmpty)
{
    build_shown();
    dialogs.answer(binary_edl());
    app->select_edl_file();
    // Nothing was read before, so the failed import must leave every field empty rather than half
    // filled.
    EXPECT_TRUE(app->edl_file.isEmpty());
    EXPECT_TRUE(app->edl_entry->text().isEmpty());
    EXPECT_TRUE(app->all_tree_items.empty());
    EXPECT_TRUE(app->summary_label->text().isEmpty());
    dialogs.calls.clear();
    app->process_files();
    // Process then reports the missing EDL, which shows the failed file was never taken as read.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Error", "Please select an EDL file"}}));
}

// ---- The path entries -------------------------------------------------------------

TEST_F(WindowTruth, PathEntriesShowThePathsAndTakeNoTyping)
{
    build_shown();
    import_both(cut(), bin());
    for (QLineEdit* entry : {app->edl_entry, app->bin_entry}) {
        SCOPED_TRACE(entry->objectName().toStdString());
        const QString path = entry->text();
        EXPECT_TRUE(entry->isReadOnly());
        // Typing and Backspace go through real key events, so a read-only entry must reject both
        // and keep the path.
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("typed"));
        QTest::keyClick(entry, Qt::Key_Backspace);
        EXPECT_EQ(entry->text(), path);
        entry->selectAll();
        EXPECT_EQ(entry->selectedText(), path) << "the path can still be selected and copied";
    }
    // The stored paths must also stay those of the imported files, not only the entries' text.
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->bin_file, bin());
}

// ---- Files that are not regular files ---------------------------------------------

/// Makes a special file in a folder and says what the window calls it.
struct SpecialFile {
    const char* name;
    const char* kind;
    QString (*make)(const QString& folder);
};

// Each maker builds its file in the test folder and returns the path to choose. A maker that fails
// reports errno through EXPECT_TRUE.
const SpecialFile SPECIAL_FILES[] = {
    {"named_pipe_without_a_writer", "a named pipe",
     [](const QString& folder) {
         // The name ends in .edl like a real cut, so only the file's kind sets it apart.
         const QString path = folder + QStringLiteral("/pipe.edl");
         EXPECT_TRUE(make_fifo(path)) << std::strerror(errno);
         return path;
     }},
    {"socket", "a socket",
     [](const QString& folder) {
         const QString path = folder + QStringLiteral("/socket.edl");
         EXPECT_TRUE(make_socket(path)) << std::strerror(errno);
         return path;
     }},
    {"device", "a device", [](const QString&) { return QStringLiteral("/dev/null"); }},
    {"folder", "a folder",
     [](const QString& folder) {
         // mkpath makes a folder whose name ends in .edl, so the name alone would pass as a cut.
         const QString path = folder + QStringLiteral("/folder.edl");
         QDir().mkpath(path);
         return path;
     }},
};

/// A special file, and whether it is chosen as the EDL (else as the bin).
using SpecialCase = std::tuple<SpecialFile, bool>;

class NotARegularFile : public WindowTruth, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(NotARegularFile, IsNotReadAndChangesNothing)
{
    // edl is true when the special file is chosen as the EDL and false when it is chosen as the
    // bin.
    const auto& [special, edl] = GetParam();
    // The file is made before the window is built, so the window finds it already in place.
    const QString path = special.make(dir_.path());
    build_shown();
    import_both(cut(), bin());
    const Shown before = shown();
    dialogs.calls.clear();

    dialogs.answer(path);
    edl ? app->select_edl_file() : app->select_bin_file();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // For example "Cannot open \"<folder>/socket.edl\": it is a socket, not a regular file", after
    // the EDL or bin prefix.
    const QString expected = QStringLiteral("Cannot open \"%1\": it is %2, not a regular file")
                                 .arg(path, QString::fromLatin1(special.kind));
    EXPECT_EQ(dialogs.calls[1], (DialogCall{"error", window.get(), "Error", (edl ? EDL_PREFIX : BIN_PREFIX) + expected}));
    EXPECT_TRUE(shown() == before);
}

// Combine yields four kinds times two roles, eight tests, named like socket_as_the_bin.
INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         ::testing::Combine(::testing::ValuesIn(SPECIAL_FILES), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SpecialCase>& row) {
                             return std::string(std::get<0>(row.param).name)
                                 + (std::get<1>(row.param) ? "_as_the_edl" : "_as_the_bin");
                         });

TEST_F(WindowTruth, LinkToARegularFileIsRead)
{
    const QString link = dir_.filePath(QStringLiteral("link.edl"));
    // A link that leads to a regular file is read. The window keeps the link's own path, and the
    // cut's five clips come through it.
    ASSERT_TRUE(QFile::link(cut(), link));
    build_shown();
    dialogs.answer(link);
    app->select_edl_file();
    EXPECT_EQ(app->edl_file, link);
    EXPECT_EQ(app->edl_clips.size(), 5u);
}

// ---- What the user sees ---------------------------------------------------------------

TEST_F(WindowTruth, SummaryFollowsEachImportAndOptionWhileTheStatusKeepsItsWords)
{
    build_shown();
    EXPECT_TRUE(app->summary_label->isHidden()) << "nothing to sum up";
    dialogs.answer(cut());
    app->select_edl_file();
    // With no bin, the summary counts only the events read.
    EXPECT_EQ(app->summary_label->text(), QStringLiteral("5 events \u00b7 no bin imported"));
    dialogs.answer(bin());
    app->select_bin_file();
    EXPECT_FALSE(app->summary_label->isHidden());
    // Against the bin, one newer version is taken and one older is skipped, so one event will be
    // written.
    EXPECT_EQ(app->summary_label->text(),
              QStringLiteral("5 events: 1 updated, 1 downgrade skipped, 2 unchanged, 1 not in bin"
                             " \u00b7 1 will be written"));
    // Allowing downgrades turns the skipped one into a written change: 1 will be written becomes
    // 2.
    app->allow_downgrades_check->click();
    EXPECT_EQ(app->summary_label->text(),
              QStringLiteral("5 events: 1 updated, 1 downgraded, 2 unchanged, 1 not in bin"
                             " \u00b7 2 will be written"));
    // Keeping unmatched events writes all five.
    app->keep_unmatched_check->click();
    EXPECT_TRUE(app->summary_label->text().endsWith(QStringLiteral("\u00b7 5 will be written")));
    // The summary sits in a label of its own, so the status text keeps its "Ready".
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    EXPECT_EQ(app->status_label->text(), QStringLiteral("Ready"));
    EXPECT_GT(app->summary_label->x(), app->status_label->x()) << "at the right of the status text";
    EXPECT_EQ(app->summary_label->y(), app->status_label->y()) << "on the same line";
}

TEST_F(WindowTruth, EdlWithoutEventsSaysSo)
{
    const QString audio_only = dir_.filePath(QStringLiteral("no_events.edl"));
    // A title, a frame-count line, a blank line and one comment: there is no event to read, yet
    // this is no error.
    write_bytes(audio_only, "TITLE: NOTHING HERE\nFCM: NON-DROP FRAME\n\n* ONLY A COMMENT\n");
    build_shown();
    dialogs.answer(audio_only);
    app->select_edl_file();
    EXPECT_TRUE(dialogs.of_kind(QStringLiteral("error")).empty());
    EXPECT_EQ(app->analysis_model->rowCount(), 0);
    EXPECT_EQ(app->summary_label->text(),
              QStringLiteral("No events in the EDL \u00b7 1 other line left out: 1 comment (the whole cut keeps every line)"));
    EXPECT_FALSE(app->summary_label->isHidden());
}

TEST_F(WindowTruth, LongSummaryIsElidedAndNeverWidensTheWindow)
{
    build_shown();
    // Taken before the import, so the summary may not raise the least width.
    const int least_width = window->minimumSizeHint().width();
    import_both(cut(), bin());
    const QString whole = app->summary_label->text();
    EXPECT_EQ(window->minimumSizeHint().width(), least_width) << "the summary widened the window";
    window->resize(least_width, 600);
    // Resizing may be applied later under a window manager, so the QTRY macros poll until it
    // lands.
    QTRY_COMPARE(window->width(), least_width);
    // text() keeps the whole summary; shown_text() is what fits, cut with an ellipsis, and the
    // tooltip carries the whole only while it is cut.
    QTRY_VERIFY(app->summary_label->shown_text() != whole);
    EXPECT_TRUE(app->summary_label->shown_text().endsWith(QChar(0x2026)));
    EXPECT_EQ(app->summary_label->toolTip(), whole);
    window->resize(1200, 600);
    // At 1200 pixels the whole fits again, so the tooltip clears.
    QTRY_COMPARE(app->summary_label->shown_text(), whole);
    EXPECT_TRUE(app->summary_label->toolTip().isEmpty());
}

TEST_F(WindowTruth, SuccessBoxNamesTheFileWrittenAndItsEvents)
{
    build_shown();
    import_both(cut(), bin());
    // With unmatched events kept, all five are written, which the box's detail must name next to
    // the file.
    app->keep_unmatched_check->click();
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();
    const QString written = output();
    ASSERT_EQ(dialogs.of_kind(QStringLiteral("information")).size(), 1u);
    const DialogCall box = dialogs.of_kind(QStringLiteral("information"))[0];
    EXPECT_EQ(box.title, QStringLiteral("Success"));
    EXPECT_EQ(box.text, QStringLiteral("Export completed!"));
    EXPECT_TRUE(box.detail.contains(written)) << box;
    EXPECT_TRUE(box.detail.contains(QStringLiteral("5 events"))) << box;
}

// ---- The wait cursor -----------------------------------------------------------------

TEST_F(WindowTruth, WaitCursorShowsWhileAnExportRunsAndNeverOverADialog)
{
    build_shown();
    std::vector<QString> cursor_at_dialog;
    // Runs at each dialog and records its kind, with ": override" added if a cursor override is up
    // then.
    dialogs.on_call = [&](const DialogCall& call) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursor_at_dialog.push_back(call.kind + (cursor ? QStringLiteral(": override") : QString()));
    };
    import_both(cut(), bin());
    dialogs.answer(binary_edl());
    // The failing import's open dialog and error box are both recorded, and afterwards no cursor
    // may be left up.
    app->select_edl_file(); // an error box on the way
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "an import left the wait cursor up";

    // The export lets the window draw once before its folder dialog: the
    // wait cursor is up then.
    std::optional<Qt::CursorShape> while_working;
    // A zero timer fires on the first event-loop pass, which the export runs before its folder
    // dialog, so it sees the cursor of the work in progress.
    QTimer::singleShot(0, window.get(), [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        while_working = cursor ? cursor->shape() : Qt::ArrowCursor;
    });
    // An earlier output makes the export ask before overwriting, and answer(true) lets it go on.
    write_bytes(output(), "an earlier export\n");
    dialogs.answer(out_dir());
    dialogs.answer(true);
    app->process_files();
    ASSERT_TRUE(while_working.has_value());
    EXPECT_EQ(*while_working, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the export left the wait cursor up";
    for (const QString& seen : cursor_at_dialog)
        EXPECT_FALSE(seen.endsWith(QStringLiteral("override"))) << seen.toStdString();
    // Seven dialogs: the two opens of import_both, the failing open and its error, then folder,
    // question and success.
    EXPECT_EQ(cursor_at_dialog.size(), 7u) << "two opens, an open and its error, folder, question, success";
}

// ---- Very long clip names ---------------------------------------------------------------

TEST(DisplayText, CutsLongTextsAndKeepsShortOnesAsTheyAre)
{
    const QString short_name = QString::fromLatin1("SH010_COMP (same version: will be skipped)");
    // A text that fits comes back sharing its data, with no copy made.
    EXPECT_TRUE(display_text(short_name).isSharedWith(short_name));

    const struct {
        const char* name;
        QString text;
        qsizetype expected_size;
    } cases[] = {
        {"at the limit", QString(DISPLAY_TEXT_LIMIT, u'x'), DISPLAY_TEXT_LIMIT},
        {"one over", QString(DISPLAY_TEXT_LIMIT + 1, u'x'), DISPLAY_TEXT_LIMIT},
        {"millions", QString(5'000'000, u'x'), DISPLAY_TEXT_LIMIT},
        // A pair of surrogates across the cut goes whole or not at all.
        {"surrogate pair at the cut",
         QString(DISPLAY_TEXT_LIMIT - 2, u'x') + QStringLiteral("\U0001F3AC") + QString(10, u'y'),
         DISPLAY_TEXT_LIMIT - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = display_text(c.text);
        EXPECT_EQ(shown.size(), c.expected_size);
        if (c.text.size() > DISPLAY_TEXT_LIMIT) {
            EXPECT_EQ(shown.back(), QChar(0x2026));
            // The unit before the ellipsis may never be a high surrogate left without its pair.
            EXPECT_FALSE(shown[shown.size() - 2].isHighSurrogate());
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
}

TEST(TooltipText, BreaksLinesAndStopsAtItsLimit)
{
    const QString eighty(TOOLTIP_LINE_LENGTH, u'a');
    const struct {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("SH010 (no new version: will be skipped)"),
         QStringLiteral("SH010 (no new version: will be skipped)")},
        {"one line exactly", eighty, eighty},
        {"hard break", eighty + QStringLiteral("bc"), eighty + QStringLiteral("\nbc")},
        {"after a late space", QString(70, u'a') + QStringLiteral(" ") + QString(20, u'b'),
         QString(70, u'a') + QStringLiteral(" \n") + QString(20, u'b')},
        {"an early space does not count", QString(10, u'a') + QStringLiteral(" ") + QString(75, u'b'),
         QString(10, u'a') + QStringLiteral(" ") + QString(69, u'b') + QStringLiteral("\n") + QString(6, u'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltip_text(c.text), c.expected);
    }

    // Twenty million units are cut to TOOLTIP_TEXT_LIMIT, counted without the line breaks and with
    // the ending ellipsis.
    const QString tip = tooltip_text(QString(20'000'000, u'z'));
    EXPECT_EQ(tip.back(), QChar(0x2026));
    EXPECT_EQ(QString(tip).remove(u'\n').size(), TOOLTIP_TEXT_LIMIT);
    for (const QStringView line : QStringView(tip).split(u'\n'))
        EXPECT_LE(line.size(), TOOLTIP_LINE_LENGTH);
}

TEST_F(WindowTruth, LongClipNameIsCutForTheListAndShownWholeInItsTooltipButWrittenWhole)
{
    // A name of 200,000 characters: the list gets a few thousand, the tooltip
    // a readable start, the file all of it.
    const QString long_name = QStringLiteral("SH010_") + QString(200'000, u'X') + QStringLiteral("_v002");
    const QString edl = dir_.filePath(QStringLiteral("long.edl"));
    write_bytes(edl, "TITLE: LONG\nFCM: NON-DROP FRAME\n\n"
                     "001  A001C003 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                     "* FROM CLIP NAME: " + long_name.toUtf8() + "\n"
                     "002  A001C004 V     C        00:00:10:00 00:00:15:00 01:00:05:00 01:00:10:00\n"
                     "* FROM CLIP NAME: SH020_v001\n");
    const QString table = dir_.filePath(QStringLiteral("long.txt"));
    // The bin holds the same long name at v003, so the export must write that version in full.
    write_bytes(table, "Name\tTape\n" + QStringLiteral("SH010_%1_v003").arg(QString(200'000, u'X')).toUtf8()
                           + "\tT1\nSH020_v001\tT2\n");
    build_shown();
    import_both(edl, table);
    app->keep_unmatched_check->click();
    ASSERT_EQ(app->analysis_model->rowCount(), 2);

    const QModelIndex long_cell = app->analysis_model->index(0, 0);
    const QModelIndex short_cell = app->analysis_model->index(1, 0);
    EXPECT_EQ(long_cell.data().toString().size(), DISPLAY_TEXT_LIMIT);
    // Only the model's display text is cut; the stored row keeps the whole name.
    EXPECT_EQ(app->all_tree_items[0].clip_name.size(), 200'006) << "the stored row stays whole";

    auto* tree = static_cast<AnalysisTree*>(app->analysis_tree);
    EXPECT_TRUE(tree->is_cut_short(long_cell));
    EXPECT_FALSE(tree->is_cut_short(short_cell));
    // The short cell first: a tooltip once shown fades out only after a while.
    const auto tooltip_at = [&](const QModelIndex& cell) {
        const QPoint pos = tree->visualRect(cell).center();
        QHelpEvent help(QEvent::ToolTip, pos, tree->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(tooltip_at(short_cell).isEmpty()) << "a name that fits has no tooltip";
    EXPECT_EQ(tooltip_at(long_cell), tooltip_text(app->all_tree_items[0].clip_name));

    dialogs.answer(out_dir());
    app->process_files();
    // The output is named after the EDL's base name with _matched.edl added, and must hold the
    // whole long name.
    const QByteArray written = read_bytes(out_dir() + QStringLiteral("/long_matched.edl"));
    EXPECT_TRUE(written.contains("* FROM CLIP NAME: SH010_" + QByteArray(200'000, 'X') + "_v003\n"));
}

} // namespace
} // namespace kestrin::test
