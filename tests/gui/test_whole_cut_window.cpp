// The whole-cut mode in the window: its check boxes beside the export options
// and in the Preferences dialog, in step and bound to the live value, which
// reads the current EDL again at once; what the window shows in the mode; the
// export of the whole cut; and the preference, stored only once it was set.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "app/summary_label.h"
#include "prefs/preferences_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace kestrin::test {
namespace {

const QString WHOLE_CUT = QStringLiteral("Whole cut: keep every line of the EDL and update versions in place");

class WholeCutWindow : public WindowTest {
protected:
    void SetUp() override { build_shown(); }

    QString cut() const { return gui_data(QStringLiteral("whole_cut.edl")); }
    QString bin() const { return gui_data(QStringLiteral("bin.txt")); }

    PreferencesDialog* open_dialog()
    {
        app->show_preferences();
        PreferencesDialog* dialog = app->prefs_window.data();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    /// Turns the mode on or off in the dialog and closes it without saving.
    void set_whole_cut(bool on)
    {
        PreferencesDialog* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        if (dialog->whole_cut_check()->isChecked() != on)
            dialog->whole_cut_check()->click();
        app->close_preferences();
    }

    QStringList clip_names() const
    {
        QStringList names;
        for (const EdlClip& clip : app->edl_clips)
            names << clip.clip_name;
        return names;
    }

    void restart()
    {
        window.reset();
        build_shown();
    }
};

} // namespace

TEST_F(WholeCutWindow, ItsCheckBoxesStandWithTheExportOptions)
{
    // In the window, beside the export options, before anything is loaded.
    auto* export_frame = window->findChild<QGroupBox*>(QStringLiteral("export_frame"));
    ASSERT_NE(app->whole_cut_check, nullptr);
    EXPECT_EQ(app->whole_cut_check->parentWidget(), export_frame);
    EXPECT_EQ(app->whole_cut_check->text(), QStringLiteral("Whole cut"));
    EXPECT_EQ(app->whole_cut_check->toolTip(), WHOLE_CUT);
    EXPECT_TRUE(app->whole_cut_check->isVisible());
    EXPECT_FALSE(app->whole_cut_check->isChecked());
    EXPECT_EQ(app->whole_cut_check->y(), app->allow_downgrades_check->y()) << "beside the options, not below";
    EXPECT_GT(app->whole_cut_check->x(), app->allow_downgrades_check->geometry().right());

    // In Preferences, under "Export Files", below the import's frame.
    PreferencesDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(PreferencesDialog::WIDTH, PreferencesDialog::HEIGHT));
    QCheckBox* check = dialog->whole_cut_check();
    EXPECT_EQ(check->text(), WHOLE_CUT);
    auto* group = qobject_cast<QGroupBox*>(check->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Export Files"));
    EXPECT_GT(group->y(), dialog->auto_prompt_check()->parentWidget()->geometry().bottom());
    EXPECT_FALSE(check->isChecked());
    // Both check boxes and the button show whole in the dialog's size.
    for (QWidget* widget : {static_cast<QWidget*>(check), static_cast<QWidget*>(dialog->auto_prompt_check()),
                            static_cast<QWidget*>(dialog->save_button())}) {
        const QRect shown(widget->mapTo(dialog, QPoint()), widget->size());
        EXPECT_TRUE(dialog->rect().contains(shown)) << widget->objectName().toStdString();
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
        EXPECT_GE(widget->height(), widget->sizeHint().height()) << widget->objectName().toStdString();
    }
    app->close_preferences();
}

TEST_F(WholeCutWindow, TheWindowsBoxAndThePreferenceMoveTogether)
{
    import_both(cut(), bin());
    ASSERT_EQ(app->edl_clips.size(), 2u);

    // The window's box toggles the mode as the preference does.
    app->whole_cut_check->click();
    EXPECT_EQ(app->whole_cut, 1);
    EXPECT_EQ(app->edl_clips.size(), 5u) << "read again, whole";
    EXPECT_FALSE(app->keep_unmatched_check->isEnabled());
    PreferencesDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->whole_cut_check()->isChecked()) << "the dialog opens on the live value";

    // And the preference's box, while the dialog is open, moves the window's.
    dialog->whole_cut_check()->click();
    EXPECT_EQ(app->whole_cut, 0);
    EXPECT_FALSE(app->whole_cut_check->isChecked());
    EXPECT_EQ(app->edl_clips.size(), 2u);
    dialog->whole_cut_check()->click();
    EXPECT_TRUE(app->whole_cut_check->isChecked());
    EXPECT_EQ(app->edl_clips.size(), 5u);
    app->close_preferences();

    // Saved from the dialog, the mode starts on next time, its box ticked.
    open_dialog()->save_button()->click();
    restart();
    EXPECT_TRUE(app->whole_cut_check->isChecked());
}

TEST_F(WholeCutWindow, AToggleThatCannotReadTheEdlTurnsBothBoxesBack)
{
    const QString edl = write(QStringLiteral("cut.edl"), read_bytes(cut()));
    import_both(edl, bin());
    const auto rows = app->all_tree_items;
    ASSERT_TRUE(QFile::remove(edl));
    PreferencesDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);

    // The window's box, with the dialog open (the commands that act while
    // it is open go through the same toggle): both boxes show the mode.
    app->whole_cut_check->click();
    const std::vector<DialogCall> errors = dialogs.of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    expect_read_failure_box(errors[0], true);
    EXPECT_EQ(app->whole_cut, 0);
    EXPECT_FALSE(app->whole_cut_check->isChecked()) << "turned back";
    EXPECT_FALSE(dialog->whole_cut_check()->isChecked());
    EXPECT_TRUE(app->keep_unmatched_check->isEnabled());
    EXPECT_EQ(app->edl_clips.size(), 2u);
    EXPECT_EQ(app->all_tree_items, rows);
    app->close_preferences();
}

TEST_F(WholeCutWindow, AnEdlOfAxReelsAloneNamesTheWindowsSettingWhichReadsIt)
{
    const QString edl = write(QStringLiteral("files.edl"),
                              "TITLE: FILES\n"
                              "001  AX       V     C        00:00:00:00 00:00:02:00 01:00:00:00 01:00:02:00\n"
                              "* FROM CLIP NAME: SH010_COMP_v012\n");
    import_both(edl, bin());
    dialogs.calls.clear();
    app->process_files();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The window's own words: no command-line option.
    EXPECT_EQ(dialogs.calls[0].text,
              QStringLiteral("No clips found in EDL file\n1 event line passed over: 1 on an AX reel. The whole cut "
                             "reads them: turn on \"Whole cut\" under Export Files (or in Preferences)."));
    EXPECT_FALSE(dialogs.calls[0].text.contains(QStringLiteral("--")));

    // Which is so.
    app->whole_cut_check->click();
    ASSERT_EQ(app->edl_clips.size(), 1u);
    dialogs.answer(out_dir());
    app->process_files();
    EXPECT_EQ(dialogs.of_kind(QStringLiteral("information")).size(), 1u);
}

TEST_F(WholeCutWindow, TogglingReadsTheCurrentEdlAgainInTheOtherMode)
{
    import_both(cut(), bin());
    // The default reading: the cut line 001 and the outgoing side of 003.
    EXPECT_EQ(clip_names(), (QStringList{"SH010_COMP_v012.0000", "B002C011"}));
    EXPECT_EQ(app->summary_label->text(), QStringLiteral("2 events: 1 updated, 1 unchanged \u00b7 1 will be written \u00b7 "
                             "3 event lines passed over: 1 on an AX reel, 1 transition, 1 on another track \u00b7 "
                             "3 other lines left out: 3 comments (the whole cut keeps every line)"));

    set_whole_cut(true);
    EXPECT_EQ(app->whole_cut, 1) << "at once, before any save";
    EXPECT_EQ(clip_names(), (QStringList{"SH010_COMP_v012.0000", "SH040_COMP_v001.mov", "B002C011",
                                         "SH020_COMP_v002", "music_v1.wav"}));
    EXPECT_EQ(app->match_tables.matched_clips.size(), 4u) << "matched again";
    // Every event row says what the export does; the whole cut keeps them all.
    ASSERT_EQ(app->analysis_model->rowCount(), 7);
    EXPECT_EQ(app->all_tree_items[1].clip_name, QStringLiteral("SH040_COMP"));
    EXPECT_EQ(app->all_tree_items[1].tag, RowTag::matched);
    EXPECT_EQ(app->all_tree_items[2].clip_name, QStringLiteral("B002C011 (same version: will be exported)"));
    EXPECT_EQ(app->all_tree_items[4].clip_name, QStringLiteral("MUSIC (no new version: will be exported)"));
    // Read whole, nothing is passed over.
    EXPECT_EQ(app->summary_label->text(),
              QStringLiteral("Whole cut \u00b7 5 event lines: 3 updated, 1 unchanged, 1 not in bin \u00b7 5 will be written"));
    EXPECT_FALSE(app->keep_unmatched_check->isEnabled());
    EXPECT_FALSE(app->keep_unmatched_check->toolTip().isEmpty());
    EXPECT_FALSE(app->keep_unmatched_check->isChecked()) << "its own value stays";

    set_whole_cut(false);
    EXPECT_EQ(clip_names(), (QStringList{"SH010_COMP_v012.0000", "B002C011"}));
    EXPECT_EQ(app->analysis_model->rowCount(), 6);
    EXPECT_TRUE(app->keep_unmatched_check->isEnabled());
    EXPECT_EQ(app->summary_label->text(), QStringLiteral("2 events: 1 updated, 1 unchanged \u00b7 1 will be written \u00b7 "
                             "3 event lines passed over: 1 on an AX reel, 1 transition, 1 on another track \u00b7 "
                             "3 other lines left out: 3 comments (the whole cut keeps every line)"));
}

TEST_F(WholeCutWindow, TogglingReadsTheFileAsItStandsAndAFileGoneChangesNothing)
{
    const QString edl = write(QStringLiteral("cut.edl"), read_bytes(cut()));
    import_both(edl, bin());
    ASSERT_EQ(app->edl_clips.size(), 2u);

    // Changed since the import: the other reading reads what the file holds now.
    write_bytes(edl, read_bytes(cut()).replace("SH020_COMP_v002", "SH020_COMP_v001"));
    set_whole_cut(true);
    ASSERT_EQ(app->edl_clips.size(), 5u);
    EXPECT_EQ(app->edl_clips[3].clip_name, QStringLiteral("SH020_COMP_v001"));
    EXPECT_TRUE(dialogs.of_kind(QStringLiteral("error")).empty());

    // Gone: as after any failed read, the window keeps what it had, and the
    // mode and its check box go back to the reading of the events shown.
    const std::size_t rows = app->all_tree_items.size();
    ASSERT_TRUE(QFile::remove(edl));
    PreferencesDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->whole_cut_check()->click();
    const std::vector<DialogCall> errors = dialogs.of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    expect_read_failure_box(errors[0], true);
    EXPECT_TRUE(dialog->whole_cut_check()->isChecked()) << "the box goes back";
    EXPECT_TRUE(app->whole_cut_check->isChecked()) << "and the window's stays";
    EXPECT_EQ(app->whole_cut, 1);
    EXPECT_FALSE(app->keep_unmatched_check->isEnabled());
    EXPECT_EQ(app->edl_file, edl);
    EXPECT_EQ(app->edl_entry->text(), edl);
    EXPECT_EQ(app->edl_clips.size(), 5u);
    EXPECT_EQ(app->all_tree_items.size(), rows);
    EXPECT_EQ(app->bin_file, bin()) << "the bin stays";
    app->close_preferences();
}

TEST_F(WholeCutWindow, AnImportInTheModeReadsWholeAndTheExportWritesTheWholeCut)
{
    set_whole_cut(true);
    EXPECT_TRUE(app->summary_label->text().isEmpty()) << "nothing loaded, nothing to sum up";
    import_both(cut(), bin());
    EXPECT_EQ(app->edl_clips.size(), 5u);

    dialogs.answer(out_dir());
    app->process_files();
    const QString output = out_dir() + QStringLiteral("/whole_cut_matched.edl");
    EXPECT_EQ(read_bytes(output), read_bytes(gui_data(QStringLiteral("whole_cut_matched.edl"))));
    const std::vector<DialogCall> shown = dialogs.of_kind(QStringLiteral("information"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].detail, output + QStringLiteral("\n5 event lines written (the whole cut), 3 updated."));
    EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
}

TEST_F(WholeCutWindow, ADefaultExportOffersTheWholeCutWhenThePassedOverLinesHoldUpdates)
{
    // Read the default way, the cut's AX line (SH040) and the incoming side
    // of its dissolve (SH020) hold updates that the export leaves out; it
    // writes the one it reads (SH010).
    const QString said = QStringLiteral("2 event lines that this export passes over hold updates: the whole cut "
                                        "would write them.");
    const struct {
        const char* what;
        int answer;
        bool whole_cut;       ///< the mode afterwards
        const char* written;  ///< the file written, or nothing
        QString detail;       ///< what the success box says below its path
    } cases[] = {
        {"the whole cut", 0, true, "whole_cut_matched.edl", QStringLiteral("5 event lines written (the whole cut), 3 updated.")},
        {"the export as it stands", 1, false, "whole_cut_matched.edl",
         QStringLiteral("1 event written, 1 updated.\n3 event lines passed over: 1 on an AX reel, 1 transition, "
                        "1 on another track \u00b7 3 other lines left out: 3 comments (the whole cut keeps every line)")},
        {"neither", -1, false, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        import_both(cut(), bin());
        ASSERT_EQ(app->whole_cut, 0);
        dialogs.calls.clear();
        QString status_when_asked;
        dialogs.on_call = [&](const DialogCall& call) {
            if (call.kind == QStringLiteral("choice"))
                status_when_asked = app->status_var;
        };
        dialogs.answer(c.answer);
        if (c.written != nullptr)
            dialogs.answer(out_dir());
        app->process_files();
        dialogs.on_call = nullptr;

        // Asked first, before the export begins.
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls[0], (DialogCall{"choice", window.get(), "Updates Passed Over", said,
                                                "Export the whole cut instead? It keeps every line of the EDL and "
                                                "updates the versions in place."}));
        EXPECT_EQ(dialogs.last_choices, (QStringList{"Export the Whole Cut", "Export Without Them"}));
        EXPECT_EQ(status_when_asked, QStringLiteral("Ready"));
        EXPECT_EQ(app->whole_cut, c.whole_cut ? 1 : 0);
        const QString output = out_dir() + QStringLiteral("/whole_cut_matched.edl");
        const std::vector<DialogCall> shown = dialogs.of_kind(QStringLiteral("information"));
        if (c.written == nullptr) {
            EXPECT_FALSE(QFile::exists(output));
            EXPECT_EQ(dialogs.calls.size(), 1u) << "nothing more is asked";
            EXPECT_EQ(app->status_var, QStringLiteral("Ready"));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].detail, output + u'\n' + c.detail);
        if (c.whole_cut) {
            EXPECT_EQ(read_bytes(output), read_bytes(gui_data(QStringLiteral("whole_cut_matched.edl"))));
            EXPECT_EQ(app->edl_clips.size(), 5u) << "read whole and matched again";
        }
        ASSERT_TRUE(QFile::remove(output));
    }
}

TEST_F(WholeCutWindow, TheEmptyEdlBoxOffersTheWholeCutInPlaceOfItsAdvice)
{
    // Premiere's cut: the default reading takes its three black slugs alone.
    const QString data = QStringLiteral(KESTRIN_TEST_DATA_DIR "/passed_over/");
    const QString edl = write(QStringLiteral("premiere_cut.edl"), read_bytes(data + QStringLiteral("premiere_cut.edl")));
    import_both(edl, data + QStringLiteral("premiere_bin.txt"));
    ASSERT_EQ(app->edl_clips.size(), 3u);
    const DialogCall box{"choice", window.get(), "Empty EDL",
                         "Empty EDL\n 3 event lines that this export passes over hold updates: the whole cut would "
                         "write them.",
                         "Export the whole cut instead? It keeps every line of the EDL and updates the versions in "
                         "place."};

    // Cancel: nothing written, nothing changed.
    dialogs.answer(-1);
    app->process_files();
    ASSERT_EQ(dialogs.of_kind(QStringLiteral("choice")).size(), 1u);
    EXPECT_EQ(dialogs.of_kind(QStringLiteral("choice"))[0], box);
    EXPECT_EQ(dialogs.last_choices, QStringList{"Export the Whole Cut"});
    EXPECT_TRUE(dialogs.of_kind(QStringLiteral("error")).empty());
    EXPECT_EQ(app->whole_cut, 0);

    // The whole cut: the file written holds every line, its updates made.
    dialogs.calls.clear();
    dialogs.answer(0);
    dialogs.answer(out_dir());
    app->process_files();
    EXPECT_EQ(app->whole_cut, 1);
    const QByteArray written = read_bytes(out_dir() + QStringLiteral("/premiere_cut_matched.edl"));
    EXPECT_TRUE(written.contains("* FROM CLIP NAME: PR_010_comp_v002.mov\n* TO CLIP NAME: PR_020_comp_v004.mov\n"))
        << written.toStdString();
    EXPECT_EQ(written.count("\n"), read_bytes(edl).count("\n") + 1) << "every line, and the marker";
    ASSERT_EQ(dialogs.of_kind(QStringLiteral("information")).size(), 1u);

    // Chosen when the EDL can no longer be read: the read's error box, and
    // neither the mode nor the file changes.
    set_whole_cut(false);
    dialogs.calls.clear();
    dialogs.answer(0);
    dialogs.on_call = [&](const DialogCall& call) {
        if (call.kind == QStringLiteral("choice"))
            QFile::remove(edl);
    };
    app->process_files();
    dialogs.on_call = nullptr;
    const std::vector<DialogCall> errors = dialogs.of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    expect_read_failure_box(errors[0], true);
    EXPECT_EQ(app->whole_cut, 0);
    EXPECT_EQ(app->edl_clips.size(), 3u);
    EXPECT_TRUE(dialogs.of_kind(QStringLiteral("directory")).empty());
}

TEST_F(WholeCutWindow, ThePreferenceIsStoredOnceSetAndRead)
{
    const QByteArray defaults = "{\n  \"auto_prompt_secondary\": false,\n  \"allow_downgrades\": false\n}";
    // Never set: the file keeps its layout.
    open_dialog()->save_button()->click();
    EXPECT_EQ(read_bytes(prefs_file()), defaults);

    PreferencesDialog* dialog = open_dialog();
    dialog->whole_cut_check()->click();
    dialog->save_button()->click();
    EXPECT_EQ(read_bytes(prefs_file()),
              QByteArray("{\n  \"auto_prompt_secondary\": false,\n  \"allow_downgrades\": false,\n"
                         "  \"whole_cut\": true\n}"));

    restart();
    EXPECT_EQ(app->whole_cut, 1);
    EXPECT_FALSE(app->keep_unmatched_check->isEnabled());
    dialogs.answer(cut());
    app->select_edl_file();
    EXPECT_EQ(app->edl_clips.size(), 5u) << "read whole from the start";

    // Turned off again, the key stays and says so.
    dialog = open_dialog();
    EXPECT_TRUE(dialog->whole_cut_check()->isChecked());
    dialog->whole_cut_check()->click();
    EXPECT_EQ(app->edl_clips.size(), 2u);
    dialog->save_button()->click();
    EXPECT_EQ(read_bytes(prefs_file()),
              QByteArray("{\n  \"auto_prompt_secondary\": false,\n  \"allow_downgrades\": false,\n"
                         "  \"whole_cut\": false\n}"));
}

} // namespace kestrin::test
