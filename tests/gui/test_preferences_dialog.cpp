// The Preferences dialog: one at most, its size, place and content, the live
// binding of its check box, saving, Escape and the close control, and a save
// that the store refuses.

#include "tests/support/window_test.h"

#include "prefs/preferences_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

namespace kestrin::test {
namespace {

class PreferencesWindow : public WindowTest {
protected:
    void SetUp() override { build_shown(); }

    // Shows the dialog and waits until it is active. On failure the test goes on and null is
    // returned, so callers check the result before using it.
    PreferencesDialog* open_dialog()
    {
        app->show_preferences();
        PreferencesDialog* dialog = app->prefs_window.data();
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) {
            EXPECT_TRUE(wait_until_active(dialog));
        }
        return dialog;
    }

    int visible_dialogs() const
    {
        int count = 0;
        // Only visible dialogs count, since a closed PreferencesDialog may remain a child of the
        // window.
        for (auto* dialog : window->findChildren<PreferencesDialog*>())
            count += dialog->isVisible() ? 1 : 0;
        return count;
    }

    /// Starts the application again over the same preferences folder.
    void restart()
    {
        // Destroying the window first lets build_shown read the preferences file afresh, as a new
        // start would.
        window.reset();
        build_shown();
    }
};

TEST_F(PreferencesWindow, OpensModalFixedAndCentredWithItsContent)
{
    PreferencesDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(dialog->parentWidget(), window.get());
    // Application modality blocks input to the main window while the dialog is open.
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    // 150 high for the labelled frame of the import; 65 more for the export's.
    EXPECT_EQ(dialog->size(), QSize(520, 215));
    // The equal minimum and maximum keep the dialog at 520 by 215.
    EXPECT_EQ(dialog->minimumSize(), QSize(520, 215));
    EXPECT_EQ(dialog->maximumSize(), QSize(520, 215));
    const QRect screen = dialog->screen()->geometry();
    // The dialog is centred on its own screen: the offset from centred_position is added to the
    // screen's top-left corner.
    EXPECT_EQ(dialog->pos(), screen.topLeft() + centred_position(screen.size(), {520, 215}));

    auto* group = dialog->findChild<QGroupBox*>(QStringLiteral("prefs_import_group"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Import Files"));
    EXPECT_EQ(dialog->auto_prompt_check()->text(),
              QStringLiteral("Open second import window automatically after importing the first item"));
    EXPECT_EQ(dialog->auto_prompt_check()->parentWidget(), group);
    EXPECT_EQ(dialog->save_button()->text(), QStringLiteral("Save and Close"));
    // mapTo gives the button's top edge in the dialog's coordinates; it must lie below the group's
    // bottom edge.
    EXPECT_GT(dialog->save_button()->mapTo(dialog, QPoint()).y(), group->geometry().bottom());
    EXPECT_TRUE(dialog->save_button()->isVisible());
    EXPECT_TRUE(dialog->auto_prompt_check()->isVisible());
}

TEST_F(PreferencesWindow, SecondRequestRaisesTheOpenDialog)
{
    PreferencesDialog* first = open_dialog();
    app->show_preferences();
    EXPECT_EQ(app->prefs_window.data(), first);
    EXPECT_EQ(visible_dialogs(), 1);
    EXPECT_EQ(QApplication::activeWindow(), first);
}

TEST_F(PreferencesWindow, CheckBoxIsBoundToTheLiveValue)
{
    PreferencesDialog* dialog = open_dialog();
    // The box starts unchecked, matching the value of 0 read at start.
    EXPECT_FALSE(dialog->auto_prompt_check()->isChecked());
    dialog->auto_prompt_check()->click();
    EXPECT_EQ(app->auto_prompt_secondary, 1) << "at once, before any save";
    dialog->auto_prompt_check()->click();
    EXPECT_EQ(app->auto_prompt_secondary, 0);
}

TEST_F(PreferencesWindow, EscapeClosesWithoutStoringAndKeepsTheLiveValue)
{
    // The stored bytes are kept so the test can show that Escape writes nothing.
    const QByteArray stored = read_bytes(prefs_file());
    PreferencesDialog* dialog = open_dialog();
    dialog->auto_prompt_check()->click();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(visible_dialogs(), 0);
    EXPECT_EQ(app->auto_prompt_secondary, 1);
    EXPECT_EQ(read_bytes(prefs_file()), stored);

    // The live value acts: an import opens the other dialog by itself.
    dialogs.answer(cut());
    dialogs.answer(QString());
    app->select_edl_file();
    QTRY_COMPARE(dialogs.calls.size(), 2u);

    // The file still holds the value from before the click, so the restart reads 0.
    restart();
    EXPECT_EQ(app->auto_prompt_secondary, 0) << "the next start has the stored value";
}

TEST_F(PreferencesWindow, CloseControlDoesWhatEscapeDoes)
{
    PreferencesDialog* dialog = open_dialog();
    dialog->auto_prompt_check()->click();
    // close() acts like the window's close control.
    dialog->close();
    EXPECT_EQ(visible_dialogs(), 0);
    EXPECT_EQ(app->auto_prompt_secondary, 1);

    PreferencesDialog* again = open_dialog();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->auto_prompt_check()->isChecked()) << "shows the live value";
    EXPECT_EQ(visible_dialogs(), 1);
}

TEST_F(PreferencesWindow, SaveStoresBothValuesAndCloses)
{
    // The downgrade option is set on the main window, not in the dialog, and is still saved with
    // the dialog's own value.
    app->allow_downgrades_check->click();
    PreferencesDialog* dialog = open_dialog();
    dialog->auto_prompt_check()->click();
    dialog->save_button()->click();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(visible_dialogs(), 0);
    // The file is written with a two-space indent, with auto_prompt_secondary before
    // allow_downgrades, and with no final newline.
    EXPECT_EQ(read_bytes(prefs_file()),
              QByteArray("{\n  \"auto_prompt_secondary\": true,\n  \"allow_downgrades\": true\n}"));

    restart();
    EXPECT_EQ(app->auto_prompt_secondary, 1);
    EXPECT_TRUE(app->allow_downgrades_check->isChecked());
}

TEST_F(PreferencesWindow, SaveKeepsOtherKeysInThePlace)
{
    // The unknown key "zeta" must survive the save, rewritten in the same indented layout.
    write_bytes(prefs_file(), "{\"zeta\": {\"a\": [1, 2]}, \"auto_prompt_secondary\": false}");
    PreferencesDialog* dialog = open_dialog();
    dialog->auto_prompt_check()->click();
    dialog->save_button()->click();
    EXPECT_EQ(read_bytes(prefs_file()),
              QByteArray("{\n  \"zeta\": {\n    \"a\": [\n      1,\n      2\n    ]\n  },\n"
                         "  \"auto_prompt_secondary\": true,\n  \"allow_downgrades\": false\n}"));
}

TEST_F(PreferencesWindow, RefusedSaveShowsTheErrorOverTheDialogAndKeepsItOpen)
{
    write_bytes(prefs_file(), "{ broken json");
    PreferencesDialog* dialog = open_dialog();
    dialog->auto_prompt_check()->click();
    dialog->save_button()->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.calls[0].parent, dialog);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("Failed to save preferences"));
    EXPECT_FALSE(dialogs.calls[0].detail.isEmpty()) << "the reason";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->auto_prompt_check()->isChecked());
    // A refused save leaves the broken file exactly as it was.
    EXPECT_EQ(read_bytes(prefs_file()), QByteArray("{ broken json"));

    // After the refusal, Escape still closes the dialog, and the live value stays 1.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(visible_dialogs(), 0);
    EXPECT_EQ(app->auto_prompt_secondary, 1);
}

} // namespace
} // namespace kestrin::test
