// The main window: start-up from the stored preferences, title, size and
// place, the sections and their texts, the preferences folder that cannot be
// made, and Exit.

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"
#include "prefs/preferences_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTreeView>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

// ---- Centring arithmetic -------------------------------------------------------

struct CentringCase {
    const char* name;
    QSize screen;
    QSize window;
    QPoint expected;
};

TEST(CentredPosition, HalvesTheSpareSpaceRoundingDown)
{
    // Each spare length (screen minus window) is halved with rounding toward minus infinity. Full
    // HD gives (1920-650)/2 = 635 and (1080-600)/2 = 240. A spare of 1 gives 0. A spare of -1
    // gives -1, and -3 gives -2, where truncation would give 0 and -1. The dialog case gives
    // (1440-520)/2 = 460 and (900-150)/2 = 375.
    const CentringCase cases[] = {
        {"full HD", {1920, 1080}, {650, 600}, {635, 240}},
        {"one pixel too narrow", {649, 600}, {650, 600}, {-1, 0}},
        {"one pixel too low", {650, 599}, {650, 600}, {0, -1}},
        {"exact fit", {650, 600}, {650, 600}, {0, 0}},
        {"odd spare width", {651, 601}, {650, 600}, {0, 0}},
        {"three too narrow", {647, 600}, {650, 600}, {-2, 0}},
        {"preferences dialog", {1440, 900}, {520, 150}, {460, 375}},
    };
    for (const CentringCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centred_position(c.screen, c.window), c.expected);
    }
}

TEST(AnalysisTreeColumns, StartAtTheirWidthsAndGiveTheRestToTheClipName)
{
    // Each row pairs the viewport width on offer with the widths expected back when the columns
    // start at 320, 50 and 50.
    const struct {
        int available;
        std::vector<int> expected;
    } cases[] = {
        {420, {320, 50, 50}},
        {300, {320, 50, 50}}, // narrower than the columns: a horizontal scroll
        {423, {323, 50, 50}},
        {1900, {1800, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(AnalysisTree::column_widths({320, 50, 50}, c.available), c.expected);
    }
}

// ---- Start-up ------------------------------------------------------------------------

struct StartCase {
    // Used only to name each parameterised instance.
    const char* name;
    const char* stored; ///< the JSON value written for both keys
    bool on;
};

class StartFromPreferences : public WindowTest,
                             public ::testing::WithParamInterface<StartCase> {};

// The same JSON literal goes into both keys, so one case checks both readings at once. Truth
// follows JSON emptiness, not contents: "[0]" and "x" count as on, while "" and {} count as off.
TEST_P(StartFromPreferences, TakesEachStoredValueByItsTruth)
{
    const StartCase& c = GetParam();
    write_bytes(prefs_file(), QByteArray("{\n  \"auto_prompt_secondary\": ") + c.stored
                                  + ",\n  \"allow_downgrades\": " + c.stored + "\n}");
    build();
    // Both options are held as integers, 1 for on and 0 for off, not as bools.
    EXPECT_EQ(app->auto_prompt_secondary, c.on ? 1 : 0);
    EXPECT_EQ(app->allow_downgrades, c.on ? 1 : 0);
    // Only the downgrade option has a check box; auto_prompt_secondary shows only as its integer.
    EXPECT_EQ(app->allow_downgrades_check->isChecked(), c.on);
    EXPECT_EQ(app->keep_unmatched_clips, 0) << "never a preference";
    EXPECT_FALSE(app->keep_unmatched_check->isChecked());
    // No dialog means every one of these values, odd ones included, was accepted without
    // complaint.
    EXPECT_TRUE(dialogs.calls.empty());
}

// Four values read as on and five as off. "[0]" is on although it holds a zero, because the array
// itself is not empty.
INSTANTIATE_TEST_SUITE_P(
    Values, StartFromPreferences,
    ::testing::Values(StartCase{"true", "true", true}, StartCase{"one", "1", true},
                      StartCase{"text", "\"x\"", true}, StartCase{"array", "[0]", true},
                      StartCase{"false", "false", false}, StartCase{"zero", "0", false},
                      StartCase{"null", "null", false}, StartCase{"empty_text", "\"\"", false},
                      StartCase{"empty_object", "{}", false}), RowName());

using MainWindow = WindowTest;

// No preferences file is written before build(), so this is the first start.
TEST_F(MainWindow, FirstStartHasBothOptionsOffAndWritesTheDefaultFile)
{
    build();
    EXPECT_EQ(app->auto_prompt_secondary, 0);
    EXPECT_EQ(app->allow_downgrades, 0);
    EXPECT_FALSE(app->allow_downgrades_check->isChecked());
    // The default file is compared byte for byte, so its key order, two-space indent and missing
    // final newline are all fixed.
    EXPECT_EQ(read_bytes(prefs_file()),
              QByteArray("{\n  \"auto_prompt_secondary\": false,\n  \"allow_downgrades\": false\n}"));
}

// A file that is not valid JSON must leave the defaults in place, raise exactly one error at
// start-up and stay untouched afterwards.
TEST_F(MainWindow, UnreadablePreferencesStartWithTheDefaultsAndSaySo)
{
    write_bytes(prefs_file(), "{ broken");
    build();
    EXPECT_EQ(app->auto_prompt_secondary, 0);
    EXPECT_EQ(app->allow_downgrades, 0);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The box is parented to the window. Its detail joins the native-separator path and a plain
    // reason with a newline.
    EXPECT_EQ(dialogs.calls[0], (DialogCall{"error", window.get(), "Error",
                                            "The preferences file could not be read, so Kestrin starts with its "
                                            "default preferences and will not overwrite the file.",
                                            QDir::toNativeSeparators(prefs_file())
                                                + QStringLiteral("\nthe preferences file is not valid JSON")}));
    EXPECT_FALSE(dialogs.calls[0].detail.contains(QStringLiteral("json.exception"))) << "plain words, not the library's";

    // And it is not overwritten: the save says so, in the same words.
    app->show_preferences();
    // Saving from the preferences dialog is the one route that would write the file, so it is
    // tried here after the broken read.
    app->prefs_window->save_button()->click();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].detail,
              QStringLiteral("The preferences file \"%1\" could not be read, so it is left as it is (the preferences "
                             "file is not valid JSON). Mend or remove it to keep your preferences.")
                  .arg(QDir::toNativeSeparators(prefs_file())));
    // The broken bytes survive the save attempt unchanged.
    EXPECT_EQ(read_bytes(prefs_file()), QByteArray("{ broken"));
}

TEST_F(MainWindow, OpensWithinTheScreenAndKeepsThreeRowsOfTheList)
{
    // Under a window manager with a large font scale (QT_FONT_DPI=120 on a
    // 1024 by 700 screen, which CI runs), 650 by 600 and its title bar do
    // not fit; anywhere, the window's frame lies within the available area.
    build_shown();
    const QRect available = window->screen()->availableGeometry();
    // qWaitFor polls because a window manager may place or resize the frame after show. The
    // failure message prints the frame's size and place next to the available area.
    EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }))
        << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << "; available "
        << available.width() << "x" << available.height();

    // QTRY_COMPARE waits until the resize has taken effect before the row check is made.
    window->resize(window->minimumSizeHint());
    QTRY_COMPARE(window->size(), window->minimumSizeHint());
    // A row is at least a line of the list's font.
    const int row = app->analysis_tree->fontMetrics().height();
    // At the smallest size the list's viewport must still hold three font-high rows.
    EXPECT_GE(app->analysis_tree->viewport()->height(), 3 * row);
}

TEST_F(MainWindow, StartsWithEmptyStateTitleSizeAndPlace)
{
    build_shown();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrin"));
    // 650 by 600 is the window's starting size.
    EXPECT_EQ(window->size(), QSize(650, 600));
    // Centred on the offscreen platform's screen of 800 by 800.
    ASSERT_EQ(window->screen()->geometry(), QRect(0, 0, 800, 800));
    // (800-650)/2 = 75 and (800-600)/2 = 100, the same halving that CentredPosition checks.
    EXPECT_EQ(window->pos(), QPoint(75, 100));

    EXPECT_TRUE(app->edl_file.isEmpty());
    EXPECT_TRUE(app->bin_file.isEmpty());
    EXPECT_TRUE(app->edl_clips.empty());
    EXPECT_TRUE(app->bin_clips.empty());
    EXPECT_TRUE(app->match_tables.empty());
    EXPECT_TRUE(app->all_tree_items.empty());
    EXPECT_TRUE(app->search_var.isEmpty());
    // The status is kept both as a value and in the label, and both read "Ready".
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
    EXPECT_EQ(app->status_label->text(), QStringLiteral("Ready"));
    EXPECT_EQ(app->analysis_model->rowCount(), 0);
    // No preferences dialog exists until one is asked for.
    EXPECT_TRUE(app->prefs_window.isNull());
}

TEST_F(MainWindow, SectionsCarryTheirTextsTopToBottom)
{
    build_shown();
    QStringList group_titles;
    std::vector<int> tops;
    // The groups are found by object name, so a renamed object fails at the ASSERT rather than
    // later.
    for (const char* name : {"file_frame", "analysis_frame", "export_frame"}) {
        auto* group = window->findChild<QGroupBox*>(QString::fromLatin1(name));
        ASSERT_NE(group, nullptr) << name;
        group_titles << group->title();
        tops.push_back(group->geometry().top());
    }
    EXPECT_EQ(group_titles, (QStringList{"Import Files", "Analysis", "Export Files"}));
    auto* button_frame = window->findChild<QWidget*>(QStringLiteral("button_frame"));
    ASSERT_NE(button_frame, nullptr);
    tops.push_back(button_frame->geometry().top());
    const QWidget* bar = app->status_label->parentWidget();
    tops.push_back(bar->geometry().top());
    // The tops are non-decreasing in this order: the three groups, the button frame, then the
    // status bar.
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    // The status bar ends inside the central widget and is not clipped off the bottom.
    EXPECT_LE(bar->geometry().bottom(), window->centralWidget()->height());

    auto* file_frame = window->findChild<QGroupBox*>(QStringLiteral("file_frame"));
    QStringList labels;
    // The labels are compared in the order findChildren returns them, with the EDL label first.
    for (QLabel* label : file_frame->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Original EDL:", "Avid Bin (Tab Delimited):"}));
    for (const char* name : {"edl_browse_button", "bin_browse_button"})
        EXPECT_EQ(window->findChild<QPushButton*>(QString::fromLatin1(name))->text(),
                  QStringLiteral("Browse..."));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("clear_button"))->text(),
              QStringLiteral("Clear"));
    // "&&" is how a button shows a plain "&" rather than a mnemonic.
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("match_export_button"))->text(),
              QStringLiteral("Match && Export"));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("exit_button"))->text(),
              QStringLiteral("Exit"));
    EXPECT_EQ(app->allow_downgrades_check->text(),
              QStringLiteral("Downgrade EDL clips with lower bin version"));
    EXPECT_EQ(app->keep_unmatched_check->text(),
              QStringLiteral("Export EDL clips without a version update"));
    // The downgrade option sits above the keep-unmatched option.
    EXPECT_LT(app->allow_downgrades_check->y(), app->keep_unmatched_check->y());
    // The status text sits in a sunken bar that it shares with the summary.
    auto* status_bar = window->findChild<QFrame*>(QStringLiteral("status_bar"));
    ASSERT_NE(status_bar, nullptr);
    EXPECT_EQ(status_bar->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(app->status_label->parentWidget(), status_bar);

    const QHeaderView* header = app->analysis_tree->header();
    QStringList headings;
    for (int column = 0; column < app->analysis_model->columnCount(); ++column)
        headings << app->analysis_model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{"Clip Name", "EDL Version", "Bin Version"}));
    const int available = app->analysis_tree->viewport()->width();
    // The three sections together fill the viewport exactly, so there is no gap and no scroll at
    // the starting size.
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), available)
        << "the clip name takes the width the version columns leave";
    EXPECT_GE(header->sectionSize(0), 320);
    // Each version column is at least as wide as its heading text in the header's font.
    EXPECT_GE(header->sectionSize(1), header->fontMetrics().horizontalAdvance("EDL Version"))
        << "the heading is readable at the window's size";
    EXPECT_GE(header->sectionSize(2), header->fontMetrics().horizontalAdvance("Bin Version"));
    EXPECT_TRUE(header->sectionsClickable()) << "a click on a heading sorts";
    EXPECT_FALSE(header->isSortIndicatorShown()) << "the EDL's order until the user sorts";
    EXPECT_FALSE(app->analysis_tree->rootIsDecorated());
}

TEST_F(MainWindow, TheTitleNamesTheCutAndTheBinsLabelItsKind)
{
    build_shown();
    // The ALE text holds Heading, Column and Data blocks with one row of two fields, and the
    // folder holds one .mov file. They give the two other bin kinds that the loop below loads.
    const QString ale = path(QStringLiteral("DAY_012.ALE"));
    write_bytes(ale, "Heading\nFIELD_DELIM\tTABS\nFPS\t24\n\nColumn\nName\tTape\n\nData\nSH010_COMP_v014\tT1\n");
    const QString folder = path(QStringLiteral("0412"));
    write_bytes(folder + QStringLiteral("/SH010_COMP_v014.mov"), "x");
    const int entry_left = app->bin_entry->x();

    // An EDL that does not exist must leave the title as it was.
    app->import_edl(path(QStringLiteral("missing.edl")), false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrin")) << "a cut that was not read is not named";
    // The dialogs from the failed import are cleared so that later checks start from nothing.
    dialogs.calls.clear();
    const QString reel = path(QStringLiteral("REEL2_LOCK_v3.edl"));
    QFile::copy(cut(), reel);
    app->import_edl(reel, false);
    // The title is the EDL's base name without its extension, then an em dash, then the program
    // name.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("REEL2_LOCK_v3 \u2014 Kestrin"));

    const struct {
        QString bin;
        const char* label;
    } cases[] = {
        {ale, "ALE:"},
        {folder, "Delivery Folder:"},
        {bin(), "Avid Bin (Tab Delimited):"},
    };
    // Each bin kind swaps the label text, but the entry field keeps its x position. The title set
    // by the EDL survives every bin import.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        app->import_bin(c.bin, false);
        EXPECT_EQ(app->bin_file, c.bin);
        EXPECT_EQ(app->bin_label->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(app->bin_entry->x(), entry_left) << "the fields stay where they are";
    }
    EXPECT_EQ(window->windowTitle(), QStringLiteral("REEL2_LOCK_v3 \u2014 Kestrin"));
}

TEST_F(MainWindow, AVersionHeadingIsNeverCutUnderItsSortArrow)
{
    build_shown();
    import_both(cut(), bin());
    QHeaderView* header = app->analysis_tree->header();
    // before[0] and before[1] hold columns 1 and 2, hence the column-1 index in the loop.
    const int before[] = {header->sectionSize(1), header->sectionSize(2)};
    for (const int column : {1, 2}) {
        SCOPED_TRACE(column);
        app->analysis_tree->sort_by_heading(column);
        // Sorting must not widen the column to make room for the arrow.
        EXPECT_EQ(header->sectionSize(column), before[column - 1]) << "the arrow needs no more room";
        // As narrow as the user can drag it.
        header->resizeSection(column, 1);
        QApplication::processEvents();
        // A header option is built by hand, as for an upward sort arrow in the squeezed section.
        // The style then reports how much room the label would get.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(0, 0, header->sectionSize(column), header->height());
        option.section = column;
        option.text = app->analysis_model->headerData(column, Qt::Horizontal).toString();
        option.sortIndicator = QStyleOptionHeader::SortUp;
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        // Even at the narrowest drag, the style's label rectangle is wide enough for the full
        // heading text.
        EXPECT_GE(label.width(), header->fontMetrics().horizontalAdvance(option.text))
            << option.text.toStdString() << " in " << header->sectionSize(column) << " px";
    }
}

TEST_F(MainWindow, ExtraHeightGoesToTheAnalysisView)
{
    build_shown();
    auto* analysis = window->findChild<QGroupBox*>(QStringLiteral("analysis_frame"));
    auto* file_frame = window->findChild<QGroupBox*>(QStringLiteral("file_frame"));
    const int analysis_height = analysis->height();
    const int file_height = file_frame->height();
    const int status_height = app->status_label->height();
    // The window grows by 200 px in height.
    window->resize(650, 800);
    // All 200 px go to the analysis group, while the file group and the status label keep their
    // heights.
    QTRY_COMPARE(analysis->height(), analysis_height + 200);
    EXPECT_EQ(file_frame->height(), file_height);
    EXPECT_EQ(app->status_label->height(), status_height);
}

TEST_F(MainWindow, PathTypedIntoAnEntryIsNeverUsed)
{
    build_shown();
    // Typing into the entries does not set edl_file or bin_file; only the import paths do.
    QTest::keyClicks(app->edl_entry, cut());
    QTest::keyClicks(app->bin_entry, bin());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("match_export_button")),
                      Qt::LeftButton);
    // The only dialog is the request for an EDL, so the typed text was not taken up at any step.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0], (DialogCall{"error", window.get(), "Error",
                                            "Please select an EDL file"}));
    EXPECT_TRUE(app->edl_file.isEmpty());
}

TEST_F(MainWindow, TogglingAnOptionWithNothingLoadedShowsNothing)
{
    build_shown();
    // The keep-unmatched flag follows its check box. With nothing loaded the list stays empty and
    // no dialog appears.
    app->keep_unmatched_check->click();
    app->allow_downgrades_check->click();
    EXPECT_EQ(app->keep_unmatched_clips, 1);
    EXPECT_EQ(app->allow_downgrades, 1);
    EXPECT_EQ(app->analysis_model->rowCount(), 0);
    app->keep_unmatched_check->click();
    EXPECT_EQ(app->keep_unmatched_clips, 0);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(MainWindow, TogglingDowngradesIsNotStoredUntilPreferencesAreSaved)
{
    build();
    // The file is captured before the click so that the click can be shown to leave it as it was.
    const QByteArray before = read_bytes(prefs_file());
    app->allow_downgrades_check->click();
    EXPECT_EQ(read_bytes(prefs_file()), before);
    // The window is destroyed before the rebuild, so the new one reads only what is stored on
    // disk.
    window.reset();
    build();
    // The earlier click was never saved, so the option starts off again.
    EXPECT_FALSE(app->allow_downgrades_check->isChecked());
}

TEST_F(MainWindow, PreferencesFolderThatCannotBeMadeStartsWithDefaultsAndSaysSoOnce)
{
    // A file stands where the folder should be.
    const QString blocker = path(QStringLiteral("blocker"));
    // A plain file at the folder's path means the preferences folder cannot be created there.
    write_bytes(blocker, "not a folder");
    // The blocking file's path is passed as the first start-up setting; the other three are left
    // empty.
    build_shown({blocker, nullptr, std::nullopt, std::nullopt});

    // With no preferences manager, both options fall back to 0 and one error explains why.
    EXPECT_EQ(app->prefs_manager, nullptr);
    EXPECT_EQ(app->auto_prompt_secondary, 0);
    EXPECT_EQ(app->allow_downgrades, 0);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(dialogs.calls[0].text.startsWith(QStringLiteral("Preferences will not be kept: ")))
        << dialogs.calls[0];

    // The window works; saving preferences fails with the dialog's own box.
    app->show_preferences();
    ASSERT_FALSE(app->prefs_window.isNull());
    app->prefs_window->save_button()->click();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // The detail says why: the folder that could not be made.
    const QString reason = dialogs.calls[0].text.mid(QStringLiteral("Preferences will not be kept: ").size());
    // This box is parented to the preferences dialog, not the main window.
    EXPECT_EQ(dialogs.calls[1], (DialogCall{"error", app->prefs_window.data(), "Error",
                                            "Failed to save preferences", reason}));
    // The dialog stays open after the failed save, so the user's choices are not lost.
    EXPECT_TRUE(app->prefs_window->isVisible());
}

TEST_F(MainWindow, ExitEndsTheEventLoopWithoutAQuestion)
{
    build_shown();
    // Exit stops the event loop with code 0 and asks no confirming question.
    EXPECT_EQ(exit_code_after([this] { window->findChild<QPushButton*>(QStringLiteral("exit_button"))->click(); }), 0);
    EXPECT_TRUE(dialogs.calls.empty());
}

} // namespace
} // namespace kestrin::test
