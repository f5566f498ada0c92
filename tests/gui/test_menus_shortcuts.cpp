// Menus and keyboard shortcuts: labels, order and accelerator texts, and each
// key acting once where it must and nowhere else.

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "analysis/analysis_model.h"
#include "app/about_box.h"
#include "prefs/preferences_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <ostream>
#include <string>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;
using namespace Qt::StringLiterals;

class MenusAndShortcuts : public WindowTest {
protected:
    void SetUp() override { build_shown(); }

    QMenu* menu(const char* name) const
    {
        // findChild returns null when no menu has this object name, and the callers dereference
        // the result at once, so a misspelt name crashes the test instead of failing it.
        return window->findChild<QMenu*>(QString::fromLatin1(name));
    }

    /// Presses @p keys in the active window, on its focus widget.
    static void press(const QKeySequence& keys)
    {
        // The key goes where a real key press would land, on the focus widget, so a shortcut bound
        // to a particular widget or window is tested in its own context; the active window is the
        // fallback when nothing holds focus.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr)
            target = QApplication::activeWindow();
        // ASSERT_NE inside a void helper returns only from press, so the calling test carries on
        // and fails on its own later checks.
        ASSERT_NE(target, nullptr) << "no active window";
        // Only the first combination of the sequence is sent. Ctrl+Shift+E, for example, is one
        // combination: key E with the modifiers Ctrl and Shift.
        const QKeyCombination combination = keys[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }

    // Titles come in the order the dialogs were asked for, so one comparison checks which dialogs
    // opened, in what order and how many.
    std::vector<QString> titles() const
    {
        std::vector<QString> result;
        for (const DialogCall& call : dialogs.calls)
            result.push_back(call.title);
        return result;
    }
};

TEST_F(MenusAndShortcuts, MenusHoldTheirEntriesInOrder)
{
    EXPECT_EQ(shown_entries(window->menuBar()), (QStringList{"Kestrin", "File", "View", "Help"}));

    // The lambda returns the menu's entries as shown_entries renders them, after checking each
    // action: no key of its own, enabled, and a menu that cannot be torn off.
    const auto entries = [this](const char* name) {
        for (QAction* action : menu(name)->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty())
                << "the keys are bound once, by the shortcuts: " << action->text().toStdString();
            EXPECT_TRUE(action->isEnabled());
        }
        EXPECT_FALSE(menu(name)->isTearOffEnabled());
        return shown_entries(menu(name));
    };
    // The platform's keys: Cmd on macOS, Ctrl elsewhere, where the first
    // menu also ends with Quit.
#ifdef Q_OS_MACOS
    const QString cmd = QStringLiteral("Cmd+");
    // On macOS the list is empty, so appending it adds nothing and the first menu ends with its
    // separator.
    const QStringList quit;
#else
    const QString cmd = QStringLiteral("Ctrl+");
    const QStringList quit{"Quit Kestrin\tCtrl+Q"};
#endif
    // In these lists "---" marks a separator and the text after the tab is the accelerator shown
    // for the entry.
    EXPECT_EQ(entries("app_menu"),
              (QStringList{"About Kestrin", "---", "Preferences...\t" + cmd + ",", "---"} + quit));
    EXPECT_EQ(entries("file_menu"),
              (QStringList{"Import EDL...\t" + cmd + "1", "Import Bin (Tab Delimited)...\t" + cmd + "2",
                           "Import Delivery Folder...\t" + cmd + "3", "---", "Open Recent", "---",
                           "Export EDL...\t" + cmd + "E", "Export Change List...\t" + cmd + "Shift+E"}));
    EXPECT_EQ(entries("view_menu"), QStringList{"EDL Order"});
    EXPECT_EQ(entries("help_menu"), (QStringList{"Documentation...", "Report a Bug"}));
    // These roles let Qt on macOS move About and Preferences into the system's application menu.
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("about_action"))->menuRole(),
              QAction::AboutRole);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("preferences_action"))->menuRole(),
              QAction::PreferencesRole);
}

TEST_F(MenusAndShortcuts, MenuEntriesRunTheirCommands)
{
    // One empty answer is queued for each of the three import file dialogs. The export,
    // change-list and documentation commands ask for no file and report an error instead.
    dialogs.answer(QString());
    dialogs.answer(QString());
    dialogs.answer(QString());
    for (const char* name : {"import_edl_action", "import_bin_action", "import_folder_action", "export_action",
                             "export_change_list_action", "documentation_action"})
        window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(titles(), (std::vector<QString>{"Select Original EDL File",
                                              "Select Avid Bin File (Tab Delimited)", "Select Delivery Folder",
                                              "Error", "Error", "Error"}));
    // Calls 3, 4 and 5 belong to the export, the change-list export and the documentation action,
    // in the order they were triggered.
    EXPECT_EQ(dialogs.calls[3].text, QStringLiteral("Please select an EDL file"));
    EXPECT_EQ(dialogs.calls[4].text, QStringLiteral("Please select an EDL file")) << "the change list's check";
    EXPECT_EQ(dialogs.calls[5].text, QStringLiteral("Documentation file not found"));

    // Preferences opens a dialog of its own and not a message box, so the check goes through
    // prefs_window and not through dialogs.calls.
    window->findChild<QAction*>(QStringLiteral("preferences_action"))->trigger();
    EXPECT_FALSE(app->prefs_window.isNull());
}

// One key press to check: the keys, whether focus sits in the search entry first, and the one
// dialog title that must follow.
struct KeyCase {
    const char* name;
    QKeySequence keys;
    bool in_search_entry;
    const char* expected_title;
};

// Ctrl and Meta are both listed for the imports because Qt maps CTRL to Command and META to
// Control on macOS. The search-entry rows check that the line edit neither swallows the key nor
// types it.
const KeyCase KEY_CASES[] = {
    {"ctrl_1", QKeySequence(Qt::CTRL | Qt::Key_1), false, "Select Original EDL File"},
    {"meta_1", QKeySequence(Qt::META | Qt::Key_1), false, "Select Original EDL File"},
    {"ctrl_2", QKeySequence(Qt::CTRL | Qt::Key_2), false, "Select Avid Bin File (Tab Delimited)"},
    {"meta_2", QKeySequence(Qt::META | Qt::Key_2), false, "Select Avid Bin File (Tab Delimited)"},
    {"ctrl_3", QKeySequence(Qt::CTRL | Qt::Key_3), false, "Select Delivery Folder"},
    {"meta_3", QKeySequence(Qt::META | Qt::Key_3), false, "Select Delivery Folder"},
    {"ctrl_e", QKeySequence(Qt::CTRL | Qt::Key_E), false, "Error"},
    {"ctrl_shift_e", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), false, "Error"}, // the change list's check
    {"ctrl_1_in_search", QKeySequence(Qt::CTRL | Qt::Key_1), true, "Select Original EDL File"},
    {"meta_2_in_search", QKeySequence(Qt::META | Qt::Key_2), true, "Select Avid Bin File (Tab Delimited)"},
    {"ctrl_e_in_search", QKeySequence(Qt::CTRL | Qt::Key_E), true, "Error"},
    {"ctrl_shift_e_in_search", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), true, "Error"},
};

class EachKey : public MenusAndShortcuts, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EachKey, RunsItsCommandOnceInTheMainWindow)
{
    const KeyCase& c = GetParam();
    if (c.in_search_entry)
        app->search_entry->setFocus();
    else
        window->setFocus();
    // Only the import keys open a file dialog that needs a queued answer; the "Error" cases show a
    // message box and ask for no file.
    if (QString::fromLatin1(c.expected_title) != QStringLiteral("Error"))
        dialogs.answer(QString());
    press(c.keys);
    // A single title shows that the command ran exactly once. Two bindings of the same key would
    // give two calls, or none if Qt found the key ambiguous.
    EXPECT_EQ(titles(), std::vector<QString>{QString::fromLatin1(c.expected_title)});
    if (c.in_search_entry) {
        EXPECT_TRUE(app->search_entry->text().isEmpty()) << "the key is not typed";
    }
}

// RowName names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Keys, EachKey, ::testing::ValuesIn(KEY_CASES), RowName());

TEST_F(MenusAndShortcuts, TheFindKeyLeadsToTheSearchAndEscapeThereEmptiesIt)
{
    import_both(cut(), bin());
    // The row count with no search and the "all" filter, used at the end to show that the emptied
    // search no longer narrows the list.
    const int every_row = app->analysis_model->rowCount();
    QTest::keyClicks(app->search_entry, u"sh0"_s);
    app->set_row_filter(RowFilter::updates);
    app->analysis_tree->setFocus();
    // Ctrl+F is sent from the tree, so the focus has to move to the search entry.
    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(QApplication::focusWidget(), app->search_entry);
    EXPECT_EQ(app->search_entry->selectedText(), u"sh0"_s) << "typing replaces the search";

    // Escape is pressed with the focus still in the search entry.
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(app->search_var.isEmpty());
    EXPECT_TRUE(app->search_entry->text().isEmpty());
    EXPECT_EQ(app->row_filter, RowFilter::updates) << "the filter beside it stays";
    // With the filter back on "all", the full row count shows that the cleared search no longer
    // hides any rows.
    app->set_row_filter(RowFilter::all);
    EXPECT_EQ(app->analysis_model->rowCount(), every_row);

    // Escape elsewhere leaves the search as it is.
    QTest::keyClicks(app->search_entry, u"sh0"_s);
    // With the focus in the tree, Escape must leave the search alone.
    app->analysis_tree->setFocus();
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(app->search_var, u"sh0"_s);
    // import_both accounts for the two calls; neither Ctrl+F nor Escape may add one.
    EXPECT_TRUE(dialogs.calls.size() == 2u) << "the two imports' dialogs alone";
}

TEST_F(MenusAndShortcuts, CommaOpensOnePreferencesDialogAndRaisesIt)
{
    // Qt's CTRL is Command on macOS, so this is also the Cmd+, of the menu.
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    ASSERT_FALSE(app->prefs_window.isNull());
    const PreferencesDialog* first = app->prefs_window.data();
    // The wait matters because press targets the focus widget. The second Ctrl+Comma then comes
    // from inside the modal dialog and must still reach the command.
    ASSERT_TRUE(wait_until_active(app->prefs_window.data()));
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A second request reuses the open dialog and does not build a new one.
    EXPECT_EQ(app->prefs_window.data(), first);
    // Only visible dialogs are counted, since a hidden PreferencesDialog child may still exist.
    int visible = 0;
    for (auto* dialog : window->findChildren<PreferencesDialog*>())
        visible += dialog->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(QApplication::activeWindow(), first);
}

TEST_F(MenusAndShortcuts, ImportKeysDoNothingInThePreferencesDialog)
{
    app->show_preferences();
    ASSERT_TRUE(wait_until_active(app->prefs_window.data()));
    // Every import key is sent in both its Ctrl and its Meta form while the dialog is active.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::META | Qt::Key_1),
          QKeySequence(Qt::CTRL | Qt::Key_2), QKeySequence(Qt::META | Qt::Key_2),
          QKeySequence(Qt::CTRL | Qt::Key_3), QKeySequence(Qt::META | Qt::Key_3)})
        press(keys);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(app->prefs_window->isVisible());
}

TEST_F(MenusAndShortcuts, ExportKeyWorksWithThePreferencesDialogOpen)
{
    app->show_preferences();
    ASSERT_TRUE(wait_until_active(app->prefs_window.data()));
    // Unlike the import keys, the export key still runs while the dialog is active, and its error
    // box is parented to the main window.
    press(QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Error",
                                                        "Please select an EDL file"}}));
    EXPECT_TRUE(app->prefs_window->isVisible());
}

TEST_F(MenusAndShortcuts, QuitEndsTheApplicationFromTheMainWindow)
{
    // Ctrl+Q from the main window must end the application with exit code 0.
    EXPECT_EQ(exit_code_after([] { press(QKeySequence(Qt::CTRL | Qt::Key_Q)); }), 0);
}

TEST_F(MenusAndShortcuts, QuitEndsTheApplicationFromThePreferencesDialog)
{
    app->show_preferences();
    ASSERT_TRUE(wait_until_active(app->prefs_window.data()));
    EXPECT_EQ(exit_code_after([] { press(QKeySequence(Qt::CTRL | Qt::Key_Q)); }), 0);
}

TEST_F(MenusAndShortcuts, QuitEndsTheApplicationFromTheAboutBox)
{
    // The About box is checked both ways: an import key sent from it does nothing, while Ctrl+Q
    // still quits.
    app->show_about();
    auto* box = window->findChild<AboutBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(wait_until_active(box));
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(dialogs.calls.empty()) << "the imports belong to the main window";
    EXPECT_EQ(exit_code_after([] { press(QKeySequence(Qt::CTRL | Qt::Key_Q)); }), 0);
}

TEST_F(MenusAndShortcuts, MainWindowHasTheFocusAtStart)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus widget must lie inside the main window, because press sends keys to whatever holds
    // focus.
    EXPECT_EQ(focus->window(), window.get());
}

// ---- Mnemonics and the menu bar key ------------------------------------------------------

/// The mnemonic letter of @p text, lower-cased; none when it has none.
QChar mnemonic_of(const QString& text)
{
    // The loop stops one character early, so text[i + 1] is always in range and a trailing '&' has
    // no letter. For "Save && &Quit", the "&&" at index 5 is skipped by ++i, and the '&' at 8
    // returns 'q'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        // "&&" stands for a literal ampersand. Stepping past its second '&' stops that character
        // from starting a mnemonic.
        ++i;
    }
    // A null QChar means the text has no mnemonic.
    return {};
}

TEST_F(MenusAndShortcuts, EveryMenuAndEntryHasAMnemonicOfItsOwn)
{
    // Letters must be unique only within one menu or the bar itself; separators carry no text and
    // are skipped.
    const auto check = [](const QWidget* menu, const char* name) {
        QSet<QChar> letters;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonic_of(action->text());
            EXPECT_FALSE(letter.isNull()) << name << ": " << action->text().toStdString();
            EXPECT_FALSE(letters.contains(letter)) << name << ": " << action->text().toStdString();
            letters.insert(letter);
        }
    };
    // The menu bar's actions are the menu titles, so this checks the letters used with Alt.
    check(window->menuBar(), "menu bar");
    for (const char* name : {"app_menu", "file_menu", "view_menu", "help_menu"})
        check(menu(name), name);
}

#ifndef Q_OS_MACOS

/// Menus opened from the keyboard, also with the focus in the search field
/// (registered again to run under a window manager).
class MenuKeys : public MenusAndShortcuts, public ::testing::WithParamInterface<bool> {
protected:
    /// Presses @p keys and answers which menu opened, closing it again.
    QString menu_opened_by(const QKeySequence& keys)
    {
        // The parameter picks where the focus sits before the key: true puts it in the search
        // field.
        if (GetParam())
            app->search_entry->setFocus();
        else
            window->setFocus();
        press(keys);
        // Waits up to 2000 ms for a popup menu; an empty name is returned when none opens, so the
        // comparison fails with a visible empty string.
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
            return {};
        QWidget* popup = QApplication::activePopupWidget();
        const QString name = popup->objectName();
        popup->close();
        // Clearing the bar's active action, and then waiting for the popup to vanish, lets the
        // next key start from a closed menu bar.
        window->menuBar()->setActiveAction(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        return name;
    }
};

TEST_P(MenuKeys, AltAndTheLetterOpenEachMenuAndF10TheFirst)
{
    const struct {
        Qt::Key key;
        const char* menu;
    } cases[] = {{Qt::Key_K, "app_menu"}, {Qt::Key_F, "file_menu"}, {Qt::Key_V, "view_menu"}, {Qt::Key_H, "help_menu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        EXPECT_EQ(menu_opened_by(QKeySequence(Qt::ALT | c.key)), QString::fromLatin1(c.menu));
    }
    EXPECT_EQ(menu_opened_by(QKeySequence(Qt::Key_F10)), u"app_menu"_s);
    EXPECT_TRUE(dialogs.calls.empty());
    // With the focus in the field, Alt+letter and F10 must open menus without typing anything into
    // it.
    EXPECT_TRUE(app->search_entry->text().isEmpty()) << "no key is typed into the field";
}

// The generated tests are named after where the focus sits.
INSTANTIATE_TEST_SUITE_P(Focus, MenuKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "in_the_search_field" : "on_the_window";
                         });

#endif

} // namespace
} // namespace kestrin::test
