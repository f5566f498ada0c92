// The list's context menu: the clip names, the names the export writes and
// the rows' texts copied for the selected rows, whatever the order and the
// filter of the list; the list's copy key; and for a delivery folder's clip,
// its file or folder shown in the file manager.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>

namespace kestrin::test {
namespace {

using namespace Qt::StringLiterals;

class RowMenu : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        build_shown();
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override
    {
        for (QMenu* menu : window->findChildren<QMenu*>(u"row_menu"_s))
            menu->close();
        WindowTest::TearDown();
    }

    /// The display row whose clip name text begins with @p start (is it
    /// all, with @p whole).
    int row_starting(const QString& start, bool whole = false) const
    {
        for (int row = 0; row < app->analysis_model->rowCount(); ++row) {
            const QString& text = app->analysis_model->row_at(row).clip_name;
            if (whole ? text == start : text.startsWith(start))
                return row;
        }
        ADD_FAILURE() << "no row begins with " << start.toStdString();
        return 0;
    }

    /// Right-clicks display row @p row, as the platform delivers the click;
    /// the menu that opens.
    QMenu* menu_at(int row)
    {
        const QRect cell = app->analysis_tree->visualRect(app->analysis_model->index(row, 0));
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                                app->analysis_tree->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(app->analysis_tree->viewport(), &click);
        const QList<QMenu*> menus = app->analysis_tree->findChildren<QMenu*>(u"row_menu"_s);
        return menus.isEmpty() ? nullptr : menus.back();
    }

    /// Chooses @p entry of the menu of display row @p row; what it put on the
    /// clipboard, or nothing when the entry could not be chosen.
    std::optional<QString> copied(int row, const char* entry)
    {
        QMenu* menu = menu_at(row);
        if (menu == nullptr)
            return std::nullopt;
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(entry));
        if (action == nullptr || !action->isEnabled()) {
            menu->close();
            return std::nullopt;
        }
        action->trigger();
        menu->close();
        return QGuiApplication::clipboard()->text();
    }

    void select_rows(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = app->analysis_tree->selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(app->analysis_model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(RowMenu, CopiesTheClipNameTheNewNameAndTheRowOfEachKindOfRow)
{
    import_both(cut(), bin());
    const struct {
        const char* row; ///< the start of the row's clip name text, or all of it
        std::optional<QString> name;
        std::optional<QString> new_name; ///< nothing: the export writes no event for it
        QString text;
    } cases[] = {
        {"SH010_COMP", u"SH010_COMP_v012.0000"_s, u"SH010_COMP_v014"_s, u"SH010_COMP\tV012\t\u2192 V014"_s},
        {"SH020_COMP (older", u"SH020_COMP_v005"_s, std::nullopt,
         u"SH020_COMP (older bin version: will be skipped)\tV005\tV003"_s},
        {"SH030_PLATE (", u"SH030_PLATE_v001"_s, std::nullopt,
         u"SH030_PLATE (no new version: will be skipped)\tV001\t"_s},
        // Bin clips that no event uses: their own names, never written.
        {"SH010_COMP (other", u"SH010_COMP_v012"_s, std::nullopt,
         u"SH010_COMP (other version: will be skipped)\t\tV012"_s},
        {"SH050_COMP (", u"SH050_COMP_v001"_s, std::nullopt, u"SH050_COMP (no EDL clip: will be skipped)\t\tV001"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString text = QString::fromLatin1(c.row);
        const int row = row_starting(text, !text.contains(u' '));
        EXPECT_EQ(copied(row, "copy_clip_name_action"), c.name);
        EXPECT_EQ(copied(row, "copy_new_name_action"), c.new_name);
        EXPECT_EQ(copied(row, "copy_row_action"), c.text);
    }
    EXPECT_EQ(menu_at(0)->findChild<QAction*>(u"show_in_folder_action"_s), nullptr)
        << "a bin listing holds no files to show";

    // With the events without an update written too, the skipped event has a
    // new name: its own.
    app->keep_unmatched_check->click();
    EXPECT_EQ(copied(row_starting(u"SH030_PLATE"_s), "copy_new_name_action"), u"SH030_PLATE_v001"_s);
}

TEST_F(RowMenu, ActsOnEverySelectedRowInTheOrderAndFilterShown)
{
    import_both(cut(), bin());
    // Descending names put the bin clips' rows among the events', and the
    // search leaves out some of each.
    app->analysis_tree->sort_by_heading(0);
    app->analysis_tree->sort_by_heading(0);
    app->set_search_var(u"sh0"_s);
    const int bin_clip = row_starting(u"SH050_COMP"_s);
    const int event = row_starting(u"SH010_COMP"_s, true);
    ASSERT_LT(bin_clip, event);
    select_rows({event, bin_clip});

    // A right click on a selected row keeps the selection; the lines follow the list.
    EXPECT_EQ(copied(event, "copy_clip_name_action"), u"SH050_COMP_v001\nSH010_COMP_v012.0000"_s);
    EXPECT_EQ(copied(event, "copy_new_name_action"), u"SH010_COMP_v014"_s) << "only the rows written have one";
    const QString rows = u"SH050_COMP (no EDL clip: will be skipped)\t\tV001\nSH010_COMP\tV012\t\u2192 V014"_s;
    EXPECT_EQ(copied(event, "copy_row_action"), rows);

    // The list's copy key copies the rows as "Copy Row" does.
    QGuiApplication::clipboard()->clear();
    app->analysis_tree->setFocus();
    QTest::keyClick(app->analysis_tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), rows);

    // A right click outside the selection selects that row alone.
    const int other = row_starting(u"SH030_PLATE"_s);
    EXPECT_EQ(copied(other, "copy_clip_name_action"), u"SH030_PLATE_v001"_s);
    EXPECT_EQ(app->analysis_tree->selectionModel()->selectedRows().size(), 1);
}

TEST_F(RowMenu, WithOnlyAnEdlTheNamesAreThereButNoNewOne)
{
    dialogs.answer(cut());
    app->select_edl_file();
    EXPECT_EQ(copied(0, "copy_clip_name_action"), u"SH010_COMP_v012.0000"_s);
    EXPECT_EQ(copied(0, "copy_new_name_action"), std::nullopt) << "nothing is exported without a bin";

    // Below the last row, with nothing selected, there is nothing to act on.
    app->analysis_tree->selectionModel()->clearSelection();
    EXPECT_EQ(app->open_row_menu(QPoint(5, app->analysis_tree->viewport()->height() - 2)), nullptr);
}

} // namespace
} // namespace kestrin::test
