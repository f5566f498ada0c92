// The analysis view in the window: the rows of a mixed conform with their
// texts, tags and colours, rebuilds on the export options without matching,
// the search filter and "Clear", and the rows as drawn.

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "analysis/analysis_model.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

// One row of the analysis list as the tests read it back: the three column texts and the tag from
// the model's row_at. The defaulted == lets a test compare whole rows in one check.
struct Row {
    QString clip_name;
    QString edl_version;
    QString bin_version;
    RowTag tag;

    bool operator==(const Row&) const = default;
};

// Lets GoogleTest print a Row in a failure message: the three texts and tag_name of the tag,
// joined by " | ".
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.clip_name.toStdString() << " | " << row.edl_version.toStdString() << " | "
               << row.bin_version.toStdString() << " | " << tag_name(row.tag).toStdString();
}

// Prefixes the bin version column carries in the rows below: the arrow where the bin version is
// taken (matched, or a downgrade once allowed), the cross where an older bin version is ignored.
const QString ARROW = QStringLiteral("\u2192 ");
const QString CROSS = QStringLiteral("\u2717 ");

// Each test starts from the shown window, with a QAbstractItemModelTester on the analysis model in
// Fatal mode, so a model that reports its rows or changes inconsistently stops the test at once.
class AnalysisView : public WindowTest {
protected:
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override
    {
        build_shown();
        tester = std::make_unique<QAbstractItemModelTester>(
            app->analysis_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester goes first, before the base TearDown resets the window and with it app, through
    // which the model was reached.
    void TearDown() override
    {
        tester.reset();
        WindowTest::TearDown();
    }

    // Queues the two fixture paths and imports the EDL, then the bin, through the scripted
    // dialogs.
    void load_conform()
    {
        import_both(cut(), bin());
    }

    /// The rows the list shows, read back through the model.
    std::vector<Row> shown() const
    {
        const AnalysisModel* model = app->analysis_model;
        std::vector<Row> rows;
        // Only the rows the search filter leaves are counted; texts come from the display role of
        // columns 0 to 2, and the tag from row_at, since no column shows it.
        for (int r = 0; r < model->rowCount(); ++r) {
            const auto text = [&](int column) {
                return model->data(model->index(r, column)).toString();
            };
            rows.push_back({text(0), text(1), text(2), model->row_at(r).tag});
        }
        return rows;
    }

    // Empties the field, then types the text key by key as a user would, so each search starts
    // from nothing.
    void search(const QString& text)
    {
        app->search_entry->clear();
        QTest::keyClicks(app->search_entry, text);
    }
};

// The mixed conform yields one matched row and six skipped ones, in this order.
TEST_F(AnalysisView, MixedConformShowsEveryRowKindInOrder)
{
    load_conform();
    const std::vector<Row> expected = {
        {"SH010_COMP", "V012", ARROW + "V014", RowTag::matched},
        {"B002C011 (same version: will be skipped)", "", "", RowTag::skipped},
        {"SH020_COMP (older bin version: will be skipped)", "V005", "V003", RowTag::skipped},
        {"SH030_PLATE (no new version: will be skipped)", "V001", "", RowTag::skipped},
        {"SH040_COMP (same version: will be skipped)", "V002", "V002", RowTag::skipped},
        // The version event 001 names, beside the newer one it takes.
        {"SH010_COMP (other version: will be skipped)", "", "V012", RowTag::skipped},
        {"SH050_COMP (no EDL clip: will be skipped)", "", "V001", RowTag::skipped},
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(AnalysisView, TagsGiveReadableColours)
{
    load_conform();
    // Allowing downgrades first turns row 2 (SH020_COMP, older bin version) into a downgrade, so
    // one conform shows all three tags; colours are read from column 1.
    app->allow_downgrades_check->click();
    const AnalysisModel* model = app->analysis_model;
    const auto colour = [&](int row, int role) {
        return model->data(model->index(row, 1), role).value<QColor>();
    };
    // matched: green background, white text
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(QStringLiteral("#007500")));
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(Qt::white));
    // downgrade: blue background, white text
    ASSERT_EQ(model->row_at(2).tag, RowTag::downgrade);
    EXPECT_EQ(colour(2, Qt::BackgroundRole), QColor(QStringLiteral("#004CA3")));
    EXPECT_EQ(colour(2, Qt::ForegroundRole), QColor(Qt::white));
    // skipped: grey text on the default background
    ASSERT_EQ(model->row_at(1).tag, RowTag::skipped);
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(QStringLiteral("#808080")));
    // A skipped row sets no background at all, so the view's default shows through.
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::BackgroundRole).isValid());
}

TEST_F(AnalysisView, OptionsRebuildTheRowsAtOnce)
{
    load_conform();
    // Keeping unmatched clips changes rows 1 to 3 from "skipped" to "exported" or "ignored" with
    // tag none; a row from the bin alone (row 5) keeps its skipped tag.
    app->keep_unmatched_check->click();
    std::vector<Row> rows = shown();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1], (Row{"B002C011 (same version: will be exported)", "", "", RowTag::none}));
    EXPECT_EQ(rows[2], (Row{"SH020_COMP (older bin version: will be ignored)", "V005",
                            CROSS + "V003", RowTag::none}));
    EXPECT_EQ(rows[3], (Row{"SH030_PLATE (no new version: will be exported)", "V001", "",
                            RowTag::none}));
    EXPECT_EQ(rows[5].tag, RowTag::skipped) << "bin rows stay grey";

    app->allow_downgrades_check->click();
    rows = shown();
    EXPECT_EQ(rows[2], (Row{"SH020_COMP", "V005", ARROW + "V003", RowTag::downgrade}));
}

TEST_F(AnalysisView, OptionsNeverRunMatching)
{
    load_conform();
    // The tables are emptied so that matching, had the option run it, would show by filling them
    // again. With nothing matched, the rebuild gives 11 rows: five events plus six bin clips.
    app->match_tables = MatchTables{}; // matching would refill these
    app->keep_unmatched_check->click();
    EXPECT_TRUE(app->match_tables.empty());
    const std::vector<Row> rows = shown();
    ASSERT_EQ(rows.size(), 11u) << "five events and, with no event matched, all six bin clips";
    for (const Row& row : std::vector<Row>(rows.begin(), rows.begin() + 5))
        EXPECT_TRUE(row.clip_name.endsWith(QStringLiteral("(no new version: will be exported)")))
            << row;
}

/// One file imported alone, and rows of the plain list it gives.
struct OneFile {
    const char* name;
    const char* fixture;
    bool edl;
    std::size_t rows;
    // Only the listed rows are compared; the row count is checked on its own.
    std::vector<std::pair<std::size_t, Row>> expected; ///< by row number
};

class OneFileAlone : public AnalysisView, public ::testing::WithParamInterface<OneFile> {};

TEST_P(OneFileAlone, ShowsPlainRows)
{
    const OneFile& c = GetParam();
    dialogs.answer(gui_data(QString::fromLatin1(c.fixture)));
    // The one queued path is taken by whichever import the case picks.
    c.edl ? app->select_edl_file() : app->select_bin_file();
    const std::vector<Row> rows = shown();
    ASSERT_EQ(rows.size(), c.rows);
    for (const auto& [index, row] : c.expected)
        EXPECT_EQ(rows[index], row) << "row " << index;
}

// Imported alone, bin.txt gives six rows and cut.edl five, all with tag none and the other side's
// version empty.
INSTANTIATE_TEST_SUITE_P(
    Files, OneFileAlone,
    ::testing::Values(OneFile{"bin", "bin.txt", false, 6,
                              {{0, {"SH010_COMP", "", "V012", RowTag::none}}, {2, {"B002C011", "", "", RowTag::none}}}},
                      OneFile{"edl", "cut.edl", true, 5, {{0, {"SH010_COMP", "V012", "", RowTag::none}}}}), RowName());

TEST_F(AnalysisView, SearchFiltersTheClipNameTextAndClearBringsEverythingBack)
{
    load_conform();
    // For each text: search_var follows the field, the row count is as listed, and every clip name
    // left contains the text without regard to case.
    const struct {
        const char* text;
        int rows;
    } cases[] = {
        {"SKIPPED", 6},   // capitals find the same as small letters
        {"skipped", 6},
        {"sh010", 2},
        {" ", 6},         // a space counts: only rows with a status hold one
        {"v014", 0},      // the version columns are not searched
        {"nothing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search(QString::fromLatin1(c.text));
        EXPECT_EQ(app->search_var, QString::fromLatin1(c.text));
        EXPECT_EQ(app->analysis_model->rowCount(), c.rows);
        for (const Row& row : shown())
            EXPECT_TRUE(row.clip_name.contains(QString::fromLatin1(c.text), Qt::CaseInsensitive));
    }
    // The Clear button is found by its object name; clearing brings back all seven rows.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("clear_button")),
                      Qt::LeftButton);
    EXPECT_TRUE(app->search_var.isEmpty());
    EXPECT_TRUE(app->search_entry->text().isEmpty());
    EXPECT_EQ(app->analysis_model->rowCount(), 7);
}

TEST_F(AnalysisView, SearchSurvivesARebuild)
{
    load_conform();
    // "exported" matches no row while everything is skipped; after the rebuild the same filter
    // still holds and leaves three rows.
    search(QStringLiteral("exported"));
    EXPECT_EQ(app->analysis_model->rowCount(), 0);
    app->keep_unmatched_check->click();
    std::vector<Row> rows = shown();
    ASSERT_EQ(rows.size(), 3u);
    for (const Row& row : rows)
        EXPECT_TRUE(row.clip_name.endsWith(QStringLiteral("exported)"))) << row;
}

TEST_F(AnalysisView, RowsAreDrawnInTheirColours)
{
    load_conform();
    app->allow_downgrades_check->click();
    // Lets the view repaint after the click before its viewport is grabbed.
    QApplication::processEvents();
    QTreeView* tree = app->analysis_tree;
    const QImage image = tree->viewport()->grab().toImage();
    const auto row_pixels = [&](int row) {
        // A strip at the right end of the row, past any text.
        const QRect rect = tree->visualRect(app->analysis_model->index(row, 2));
        // Three pixels in from the right edge of column 2, at mid-height, lies past the text,
        // where only the row's background shows.
        return image.pixelColor(rect.right() - 3, rect.center().y());
    };
    EXPECT_EQ(row_pixels(0), QColor(QStringLiteral("#007500")));
    EXPECT_EQ(row_pixels(2), QColor(QStringLiteral("#004CA3")));

    // White text on the green row: some pixels in it are light.
    const QRect first = tree->visualRect(app->analysis_model->index(0, 0));
    // Counts pixels brighter than 200 in column 0 of the green row; more than 10 shows that light
    // text was drawn on it.
    int light = 0;
    for (int x = first.left(); x < first.right(); ++x)
        for (int y = first.top(); y <= first.bottom(); ++y)
            light += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(light, 10);

    // Kept for a person to look at.
    QDir().mkpath(QStringLiteral(KESTRIN_BINARY_DIR "/screenshots"));
    // The screenshot is saved under the build folder for a person to look at; nothing checks it.
    window->grab().save(QStringLiteral(KESTRIN_BINARY_DIR "/screenshots/main_window_conform.png"));
}

} // namespace
} // namespace kestrin::test
