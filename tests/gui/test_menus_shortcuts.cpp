// Menus and keyboard shortcuts: labels, order and accelerator texts, and each
// key acting once where it must and nowhere else.

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "app/about_box.h"
#include "prefs/preferences_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <ostream>
#include <string>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

class MenusAndShortcuts : public WindowTest {
protected:
    void SetUp() override { build_shown(); }

    QMenu* menu(const char* name) const
    {
        return window->findChild<QMenu*>(QString::fromLatin1(name));
    }

    /// Presses @p keys in the active window, on its focus widget.
    static void press(const QKeySequence& keys)
    {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr)
            target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no active window";
        const QKeyCombination combination = keys[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }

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
    QStringList bar;
    for (QAction* action : window->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, (QStringList{"Kestrin", "File", "View", "Help"}));

    const auto entries = [this](const char* name) {
        QStringList texts;
        for (QAction* action : menu(name)->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            EXPECT_TRUE(action->shortcut().isEmpty())
                << "the keys are bound once, by the shortcuts: " << action->text().toStdString();
            EXPECT_TRUE(action->isEnabled());
        }
        EXPECT_FALSE(menu(name)->isTearOffEnabled());
        return texts;
    };
    // The platform's keys: Cmd on macOS, Ctrl elsewhere, where the first
    // menu also ends with Quit.
#ifdef Q_OS_MACOS
    const QString cmd = QStringLiteral("Cmd+");
    const QStringList quit;
#else
    const QString cmd = QStringLiteral("Ctrl+");
    const QStringList quit{"Quit Kestrin\tCtrl+Q"};
#endif
    EXPECT_EQ(entries("app_menu"),
              (QStringList{"About Kestrin", "---", "Preferences...\t" + cmd + ",", "---"} + quit));
    EXPECT_EQ(entries("file_menu"),
              (QStringList{"Import EDL...\t" + cmd + "1", "Import Bin (Tab Delimited)...\t" + cmd + "2",
                           "Import Delivery Folder...\t" + cmd + "3", "---", "Open Recent", "---",
                           "Export EDL...\t" + cmd + "E", "Export Change List..."}));
    EXPECT_EQ(entries("view_menu"), QStringList{"EDL Order"});
    EXPECT_EQ(entries("help_menu"), (QStringList{"Documentation...", "Report a Bug"}));
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("about_action"))->menuRole(),
              QAction::AboutRole);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("preferences_action"))->menuRole(),
              QAction::PreferencesRole);
}

TEST_F(MenusAndShortcuts, MenuEntriesRunTheirCommands)
{
    dialogs.answer(QString());
    dialogs.answer(QString());
    dialogs.answer(QString());
    for (const char* name : {"import_edl_action", "import_bin_action", "import_folder_action", "export_action",
                             "export_change_list_action", "documentation_action"})
        window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(titles(), (std::vector<QString>{"Select Original EDL File",
                                              "Select Avid Bin File (Tab Delimited)", "Select Delivery Folder",
                                              "Error", "Error", "Error"}));
    EXPECT_EQ(dialogs.calls[3].text, QStringLiteral("Please select an EDL file"));
    EXPECT_EQ(dialogs.calls[4].text, QStringLiteral("Please select an EDL file")) << "the change list's check";
    EXPECT_EQ(dialogs.calls[5].text, QStringLiteral("Documentation file not found"));

    window->findChild<QAction*>(QStringLiteral("preferences_action"))->trigger();
    EXPECT_FALSE(app->prefs_window.isNull());
}

struct KeyCase {
    const char* name;
    QKeySequence keys;
    bool in_search_entry;
    const char* expected_title;
};

const KeyCase KEY_CASES[] = {
    {"ctrl_1", QKeySequence(Qt::CTRL | Qt::Key_1), false, "Select Original EDL File"},
    {"meta_1", QKeySequence(Qt::META | Qt::Key_1), false, "Select Original EDL File"},
    {"ctrl_2", QKeySequence(Qt::CTRL | Qt::Key_2), false, "Select Avid Bin File (Tab Delimited)"},
    {"meta_2", QKeySequence(Qt::META | Qt::Key_2), false, "Select Avid Bin File (Tab Delimited)"},
    {"ctrl_3", QKeySequence(Qt::CTRL | Qt::Key_3), false, "Select Delivery Folder"},
    {"meta_3", QKeySequence(Qt::META | Qt::Key_3), false, "Select Delivery Folder"},
    {"ctrl_e", QKeySequence(Qt::CTRL | Qt::Key_E), false, "Error"},
    {"ctrl_1_in_search", QKeySequence(Qt::CTRL | Qt::Key_1), true, "Select Original EDL File"},
    {"meta_2_in_search", QKeySequence(Qt::META | Qt::Key_2), true, "Select Avid Bin File (Tab Delimited)"},
    {"ctrl_e_in_search", QKeySequence(Qt::CTRL | Qt::Key_E), true, "Error"},
};

class EachKey : public MenusAndShortcuts, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EachKey, RunsItsCommandOnceInTheMainWindow)
{
    const KeyCase& c = GetParam();
    if (c.in_search_entry)
        app->search_entry->setFocus();
    else
        window->setFocus();
    if (QString::fromLatin1(c.expected_title) != QStringLiteral("Error"))
        dialogs.answer(QString());
    press(c.keys);
    EXPECT_EQ(titles(), std::vector<QString>{QString::fromLatin1(c.expected_title)});
    if (c.in_search_entry) {
        EXPECT_TRUE(app->search_entry->text().isEmpty()) << "the key is not typed";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, EachKey, ::testing::ValuesIn(KEY_CASES), RowName());

TEST_F(MenusAndShortcuts, CommaOpensOnePreferencesDialogAndRaisesIt)
{
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    ASSERT_FALSE(app->prefs_window.isNull());
    const PreferencesDialog* first = app->prefs_window.data();
    ASSERT_TRUE(wait_until_active(app->prefs_window.data()));
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(app->prefs_window.data(), first);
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
    press(QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", window.get(), "Error",
                                                        "Please select an EDL file"}}));
    EXPECT_TRUE(app->prefs_window->isVisible());
}

TEST_F(MenusAndShortcuts, QuitEndsTheApplicationFromTheMainWindow)
{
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
    EXPECT_EQ(focus->window(), window.get());
}

} // namespace
} // namespace kestrin::test
