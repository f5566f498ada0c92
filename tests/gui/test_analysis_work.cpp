// Working in the analysis: sorting by a heading (and back to the EDL's
// order), narrowing the list to a kind of row, the selected row's details
// below the list, and column widths the user sets.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"
#include "app/summary_label.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <string>

namespace kestrin::test {
namespace {

using namespace Qt::StringLiterals;

class AnalysisWork : public WindowTest {
protected:
    /// The clip names shown, top to bottom.
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < app->analysis_model->rowCount(); ++row)
            names << app->analysis_model->row_at(row).clip_name;
        return names;
    }
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < app->analysis_model->rowCount(); ++row)
            texts << app->analysis_model->index(row, column).data().toString();
        return texts;
    }
    void click_heading(int column)
    {
        QHeaderView* header = app->analysis_tree->header();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
};

TEST_F(AnalysisWork, AHeadingSortsItsColumnAndAThirdClickGoesBackToTheEdlOrder)
{
    build_shown();
    // Names whose numbers a plain text order would put wrong.
    const QString edl = write(u"natural.edl"_s, "TITLE: NATURAL\n"
                                                "001  R1 V     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\n"
                                                "* FROM CLIP NAME: SH10_comp_v003\n"
                                                "002  R2 V     C        00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00\n"
                                                "* FROM CLIP NAME: SH2_comp_v010\n"
                                                "003  R3 V     C        00:00:00:00 00:00:01:00 01:00:02:00 01:00:03:00\n"
                                                "* FROM CLIP NAME: sh1_comp_v9\n");
    const QString bin = write(u"natural.txt"_s, "Name\nSH10_comp_v004\nSH2_comp_v010\n");
    import_both(edl, bin);
    QAbstractItemModelTester tester(app->analysis_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QStringList edl_order = shown();
    ASSERT_EQ(column(1), (QStringList{"V003", "V010", "V9"}));

    click_heading(0);
    EXPECT_EQ(column(1), (QStringList{"V9", "V010", "V003"})) << "SH1, SH2, SH10";
    EXPECT_TRUE(app->analysis_tree->header()->isSortIndicatorShown());
    click_heading(0);
    EXPECT_EQ(column(1), (QStringList{"V003", "V010", "V9"})) << "SH10, SH2, SH1";
    click_heading(0);
    EXPECT_EQ(shown(), edl_order);
    EXPECT_FALSE(app->analysis_tree->header()->isSortIndicatorShown());

    click_heading(1); // versions by number: 3, 9, 10
    EXPECT_EQ(column(1), (QStringList{"V003", "V9", "V010"}));
    // The order holds while the search narrows the list and widens it again.
    app->search_entry->setText(u"comp"_s);
    EXPECT_EQ(column(1), (QStringList{"V003", "V9", "V010"}));
    app->search_entry->clear();
    EXPECT_EQ(column(1), (QStringList{"V003", "V9", "V010"}));
    // Rows without a bin version come first, the others by their number.
    click_heading(2);
    EXPECT_EQ(column(2), (QStringList{"", "\u2192 V004", "V010"}));

    window->findChild<QAction*>(u"edl_order_action"_s)->trigger();
    EXPECT_EQ(shown(), edl_order);
    EXPECT_EQ(app->analysis_tree->sort_column(), -1);
    click_heading(2); // after the menu, a click starts again at ascending
    EXPECT_EQ(column(2), (QStringList{"", "\u2192 V004", "V010"}));
}

TEST_F(AnalysisWork, TheFilterNarrowsTheListWithTheSearchText)
{
    build_shown();
    import_both(cut(), bin());
    auto* box = window->findChild<QComboBox*>(u"row_filter"_s);
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"All", "Updates", "Not in bin", "Needs attention"}));
    EXPECT_EQ(box->currentText(), u"All"_s);
    const QStringList all = shown();
    EXPECT_EQ(all.size(), 7);

    const struct {
        const char* item;
        QStringList expected;
    } cases[] = {
        {"Updates", {"SH010_COMP"}},
        {"Not in bin", {"SH030_PLATE (no new version: will be skipped)"}},
        {"Needs attention", {"SH020_COMP (older bin version: will be skipped)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        box->setCurrentText(QString::fromLatin1(c.item));
        EXPECT_EQ(shown(), c.expected);
    }
    // Updates and a search that none of them holds: nothing.
    box->setCurrentText(u"Updates"_s);
    app->search_entry->setText(u"SH030"_s);
    EXPECT_TRUE(shown().isEmpty());
    app->search_entry->setText(u"sh010"_s);
    EXPECT_EQ(shown().size(), 1);
    box->setCurrentText(u"All"_s);
    app->search_entry->clear();
    EXPECT_EQ(shown(), all);

    // "Clear" shows every row again: the search text and the filter go.
    box->setCurrentText(u"Not in bin"_s);
    app->search_entry->setText(u"SH"_s);
    ASSERT_EQ(shown().size(), 1);
    QTest::mouseClick(window->findChild<QPushButton*>(u"clear_button"_s), Qt::LeftButton);
    EXPECT_EQ(shown(), all);
    EXPECT_EQ(box->currentText(), u"All"_s);
    EXPECT_EQ(app->row_filter, RowFilter::all);
    EXPECT_TRUE(app->search_entry->text().isEmpty());
    EXPECT_TRUE(app->search_var.isEmpty());
}

TEST_F(AnalysisWork, TheSelectedRowIsShownInFullBelowTheList)
{
    build_shown();
    import_both(cut(), bin());
    auto* details = window->findChild<QLabel*>(u"details_line"_s);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->text().isEmpty());

    app->analysis_tree->setCurrentIndex(app->analysis_model->index(0, 0));
    EXPECT_EQ(details->text(), u"Event 001 \u00b7 Record 01:00:00:00 \u2013 01:00:05:00 \u00b7 Reel A001C003 \u2192 "
                               u"SH010_COMP_v014 \u00b7 SH010_COMP_v012.0000 \u2192 SH010_COMP_v014"_s);
    app->analysis_tree->setCurrentIndex(app->analysis_model->index(3, 0));
    EXPECT_TRUE(details->text().startsWith(u"Event 004 \u00b7 Record 01:00:12:00 \u2013 01:00:14:00 \u00b7 Reel A003C001"_s))
        << details->text().toStdString();
    // A bin clip's row has no event: its name alone.
    app->analysis_tree->setCurrentIndex(app->analysis_model->index(6, 0));
    EXPECT_EQ(details->text(), app->analysis_model->row_at(6).clip_name);
    // A new list clears it.
    app->search_entry->setText(u"SH"_s);
    EXPECT_TRUE(details->text().isEmpty());
}

TEST_F(AnalysisWork, ARowOfAnyLengthNeverWidensTheWindow)
{
    // A clip name far wider than any screen, updated: the details line holds
    // it twice, as read and as written.
    const QByteArray base = "SH010_" + QByteArray("A_VERY_LONG_DESCRIPTIVE_NAME_").repeated(20);
    const QString edl = write(u"long.edl"_s, "TITLE: LONG\n"
                                             "001  R1 V     C        00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\n"
                                             "* FROM CLIP NAME: " + base + "v001\n");
    const QString bin = write(u"long_bin.txt"_s, "Name\n" + base + "v002\nSH020_COMP_v001\n");
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "at its own size");
        build();
        if (maximised)
            window->showMaximized();
        else
            window->show();
        ASSERT_TRUE(wait_until_active(window.get()));
        import_both(edl, bin);
        QApplication::processEvents();
        const QSize size = window->size();
        const QSize least = window->minimumSize();
        ASSERT_LT(least.width(), 1000);

        app->analysis_tree->setCurrentIndex(app->analysis_model->index(0, 0));
        QApplication::processEvents(); // the layout takes a new least size here
        const QString details = app->details_label->text();
        EXPECT_TRUE(details.endsWith(QString::fromLatin1(base + "v002"))) << "the whole text is kept";
        EXPECT_EQ(window->minimumSize(), least);
        EXPECT_EQ(window->size(), size);
        EXPECT_LE(app->details_label->width(), window->width());
        EXPECT_TRUE(app->details_label->shown_text().endsWith(QChar(0x2026)));
        EXPECT_EQ(app->details_label->toolTip(), details);

        // A row that fits is shown as it is, with no tooltip.
        app->analysis_tree->setCurrentIndex(app->analysis_model->index(1, 0));
        EXPECT_EQ(app->details_label->shown_text(), app->details_label->text());
        EXPECT_TRUE(app->details_label->toolTip().isEmpty());
        window.reset();
    }
}

TEST_F(AnalysisWork, AWidenedVersionColumnKeepsItsWidthAndTheNameTakesTheRest)
{
    build_shown();
    import_both(cut(), bin());
    QHeaderView* header = app->analysis_tree->header();
    const int available = app->analysis_tree->viewport()->width();
    header->resizeSection(1, header->sectionSize(1) + 60); // as a drag of the heading's edge does
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), available);
    const int version_width = header->sectionSize(1);
    window->resize(window->width() + 200, window->height());
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), version_width);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
              app->analysis_tree->viewport()->width());
}

} // namespace
} // namespace kestrin::test
