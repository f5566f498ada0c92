// The window's ways in beside the two file dialogs: a delivery folder as the
// bin (scanned in the background, cancellable), files dropped on the window,
// File › Open Recent with the folder each dialog opens in, and "Show in
// Folder" after an export.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "app/summary_label.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::test {
namespace {

using namespace Qt::StringLiterals;

class DeliveryAndDrops : public WindowTest {
protected:
    /// A delivery holding the newer versions of the test cut's first two shots.
    QString delivery()
    {
        const QString root = path(u"delivery"_s);
        write_bytes(root + u"/SH010_COMP_v014.mov"_s, "x");
        for (const char* frame : {"1001", "1002", "1003"})
            write_bytes(root + u"/SH020_COMP_v006/SH020_COMP_v006."_s + QLatin1String(frame) + u".exr"_s, "x");
        write_bytes(root + u"/notes.txt"_s, "x");
        return root;
    }

    /// Drags @p paths over the search field and drops them there, as the
    /// platform delivers a drop; answers whether the window took it.
    bool drop(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& file : paths)
            urls << QUrl::fromLocalFile(file);
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = app->search_entry;
        const QPoint where = target->rect().center();
        QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        // The import runs once the drop has ended; then the 100 ms timer
        // of a second import would have fired.
        QTest::qWait(300);
        return dropped.isAccepted();
    }

    QStringList recent_entries() const
    {
        auto* menu = window->findChild<QMenu*>(u"recent_menu"_s);
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? u"---"_s : action->text());
        return texts;
    }

    QAction* recent_action(int index) const
    {
        return window->findChild<QMenu*>(u"recent_menu"_s)->actions().at(index);
    }
};

TEST_F(DeliveryAndDrops, ADeliveryFolderIsTheBinAndItsScanIsSummed)
{
    build_shown();
    const QString folder = delivery();
    dialogs.answer(cut());
    app->select_edl_file();
    dialogs.answer(folder);
    app->select_delivery_folder();

    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[1], (DialogCall{"directory", window.get(), "Select Delivery Folder", QString()}));
    EXPECT_EQ(dialogs.calls[2].kind, u"progress"_s);
    EXPECT_EQ(dialogs.calls[2].title, u"Reading Delivery Folder"_s);
    EXPECT_EQ(app->bin_file, folder);
    EXPECT_EQ(app->bin_entry->text(), folder);
    EXPECT_EQ(app->bin_clips.clip_count(), 2u);
    EXPECT_EQ(app->match_tables.matched_clips.size(), 2u) << "v012 → v014 and v005 → v006";
    EXPECT_TRUE(app->analysis_summary_text().endsWith(u"5 files: 2 clips \u00b7 1 passed over: 1 not media"_s))
        << app->analysis_summary_text().toStdString();
}

TEST_F(DeliveryAndDrops, AFolderThatCouldNotBeReadIsNamedInTheStatusLine)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    build_shown();
    const QString folder = delivery();
    write_bytes(folder + u"/VendorX/secret/SH030_COMP_v002.mov"_s, "x");
    const QByteArray secret = QFile::encodeName(folder + u"/VendorX/secret"_s);
    ASSERT_EQ(::chmod(secret.constData(), 0), 0);
    dialogs.answer(cut());
    app->select_edl_file();
    dialogs.answer(folder);
    app->select_delivery_folder();
    ::chmod(secret.constData(), 0755);

    EXPECT_TRUE(app->analysis_summary_text().endsWith(
        u"5 files: 2 clips \u00b7 1 folder could not be read: VendorX/secret (Permission denied) \u00b7 1 passed "
        u"over: 1 not media"_s))
        << app->analysis_summary_text().toStdString();
    auto* label = window->findChild<SummaryLabel*>(u"summary_label"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), app->analysis_summary_text());
}

TEST_F(DeliveryAndDrops, ACancelledOrFailedScanKeepsTheBinThatWasThere)
{
    build_shown();
    import_both(cut(), bin());
    const std::size_t clips = app->bin_clips.clip_count();
    const std::size_t matched = app->match_tables.matched_clips.size();

    dialogs.answer(delivery());
    dialogs.cancel_next_background = true;
    app->select_delivery_folder();
    EXPECT_EQ(dialogs.calls.back().kind, u"progress"_s) << "nothing said after a cancel";

    // A folder that is gone when the scan starts.
    const QString gone = path(u"gone"_s);
    QDir().mkpath(gone);
    dialogs.on_call = [&](const DialogCall& call) {
        if (call.kind == u"directory"_s)
            QDir(gone).removeRecursively();
    };
    dialogs.answer(gone);
    app->select_delivery_folder();
    dialogs.on_call = nullptr;
    EXPECT_EQ(dialogs.calls.back().kind, u"error"_s);

    EXPECT_EQ(app->bin_file, bin());
    EXPECT_EQ(app->bin_entry->text(), bin());
    EXPECT_EQ(app->bin_clips.clip_count(), clips);
    EXPECT_EQ(app->match_tables.matched_clips.size(), matched);
    EXPECT_FALSE(app->bin_scan.has_value());
}

TEST_F(DeliveryAndDrops, AnEdlAndABinDroppedTogetherAreBothImportedWithoutAQuestion)
{
    build_shown();
    app->auto_prompt_secondary = 1;
    EXPECT_TRUE(drop({bin(), cut()})); // the EDL first, whatever the order of the drag
    EXPECT_TRUE(dialogs.calls.empty()) << "nothing asked for: both came";
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->bin_file, bin());
    EXPECT_EQ(app->match_tables.matched_clips.size(), 3u);
}

TEST_F(DeliveryAndDrops, OneDroppedFileIsImportedAsItsKindAndTheOtherIsAskedFor)
{
    build_shown();
    // An EDL named otherwise is known by its first event line.
    app->auto_prompt_secondary = 1;
    const QString renamed = path(u"cut.txt"_s);
    QFile::copy(cut(), renamed);
    dialogs.answer(QString()); // the bin asked for afterwards: cancelled
    EXPECT_TRUE(drop({renamed}));
    EXPECT_EQ(app->edl_file, renamed);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, u"Select Avid Bin File (Tab Delimited)"_s);

    EXPECT_TRUE(drop({delivery()}));
    EXPECT_EQ(app->bin_file, path(u"delivery"_s));
    EXPECT_EQ(app->match_tables.matched_clips.size(), 2u);
}

TEST_F(DeliveryAndDrops, WhatKestrinCannotTakeIsRefusedAndChangesNothing)
{
    build_shown();
    import_both(cut(), bin());
    const QString picture = path(u"poster.png"_s);
    write_bytes(picture, "\x89PNG\r\n\x1a\n");
    const QString fifo = path(u"pipe.edl"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dialogs.calls.clear();

    EXPECT_TRUE(drop({picture}));
    EXPECT_TRUE(drop({cut(), path(u"second.edl"_s)}));
    ASSERT_EQ(dialogs.calls.size(), 2u);
    for (const DialogCall& call : dialogs.calls) {
        EXPECT_EQ(call.kind, u"error"_s);
        EXPECT_TRUE(call.text.startsWith(u"Kestrin takes an EDL (.edl), a bin listing"_s)) << call;
    }
    EXPECT_EQ(dialogs.calls[0].detail, QDir::toNativeSeparators(picture));

    // A named pipe with an EDL's name is refused as the dialog's import refuses it.
    dialogs.calls.clear();
    EXPECT_TRUE(drop({fifo}));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, u"error"_s);
    EXPECT_TRUE(dialogs.calls[0].text.contains(u"named pipe"_s)) << dialogs.calls[0];

    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->bin_file, bin());

    // A drag of something other than files is left to the widget under it.
    QMimeData text;
    text.setText(u"SH010"_s);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(app->search_entry, &enter);
    EXPECT_EQ(app->edl_file, cut());
}

TEST_F(DeliveryAndDrops, OpenRecentListsTheImportsNewestFirstAndForgetsWhatIsGone)
{
    build_shown();
    EXPECT_EQ(recent_entries(), QStringList{u"Clear Menu"_s});
    const QString folder = delivery();
    const QString second_cut = path(u"second.edl"_s);
    QFile::copy(cut(), second_cut);
    import_both(cut(), bin());
    dialogs.answer(folder);
    app->select_delivery_folder();
    dialogs.answer(second_cut);
    app->select_edl_file();
    dialogs.answer(cut()); // the first cut again: it moves to the top
    app->select_edl_file();

    const QStringList expected{u"EDL: "_s + QDir::toNativeSeparators(cut()),
                               u"EDL: "_s + QDir::toNativeSeparators(second_cut),
                               u"Folder: "_s + QDir::toNativeSeparators(folder),
                               u"Bin: "_s + QDir::toNativeSeparators(bin()), u"---"_s, u"Clear Menu"_s};
    EXPECT_EQ(recent_entries(), expected);

    // Kept across runs, in a file of its own beside nothing of the preferences.
    window.reset();
    QApplication::processEvents();
    build_shown();
    EXPECT_EQ(recent_entries(), expected);
    EXPECT_TRUE(QFileInfo::exists(state_base() + u"/Kestrin/recent.json"_s));
    QFile preferences(prefs_file());
    if (preferences.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(preferences.readAll().contains("recent")) << "the preferences file keeps its layout";
    }

    // Chosen, an entry imports its file as what it was.
    recent_action(1)->trigger();
    EXPECT_EQ(app->edl_file, second_cut);
    recent_action(2)->trigger(); // the delivery folder
    EXPECT_EQ(app->bin_file, folder);
    EXPECT_TRUE(app->bin_scan.has_value());

    // An entry whose file is gone says so and leaves the list.
    dialogs.calls.clear();
    QFile::remove(second_cut);
    const int gone = int(recent_entries().indexOf(u"EDL: "_s + QDir::toNativeSeparators(second_cut)));
    ASSERT_GE(gone, 0);
    recent_action(gone)->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text,
              u"\"%1\" is no longer there; it is taken off the list."_s.arg(QDir::toNativeSeparators(second_cut)));
    EXPECT_FALSE(recent_entries().contains(u"EDL: "_s + QDir::toNativeSeparators(second_cut)));
    EXPECT_EQ(app->edl_file, second_cut) << "the shown EDL stays shown";

    window->findChild<QAction*>(u"clear_recent_action"_s)->trigger();
    EXPECT_EQ(recent_entries(), QStringList{u"Clear Menu"_s});
    EXPECT_FALSE(window->findChild<QAction*>(u"clear_recent_action"_s)->isEnabled());
}

TEST_F(DeliveryAndDrops, EachDialogOpensInTheFolderLastUsedForItsKind)
{
    build_shown();
    dialogs.answer(QString());
    app->select_edl_file();
    EXPECT_TRUE(dialogs.last_start_dir.isEmpty()) << "nothing imported yet: the platform's choice";

    const QString folder = delivery();
    import_both(cut(), bin());
    dialogs.answer(folder);
    app->select_delivery_folder();
    for (auto [select, expected] :
         {std::pair{&KestrinApp::select_edl_file, QFileInfo(cut()).absolutePath()},
          std::pair{&KestrinApp::select_bin_file, QFileInfo(bin()).absolutePath()}}) {
        dialogs.answer(QString());
        (app->*select)();
        EXPECT_EQ(dialogs.last_start_dir, expected);
    }
    dialogs.answer(QString());
    app->select_delivery_folder();
    EXPECT_EQ(dialogs.calls.back(),
              (DialogCall{"directory", window.get(), "Select Delivery Folder", QFileInfo(folder).absolutePath()}))
        << "the folder that holds the last delivery";
}

TEST_F(DeliveryAndDrops, ShowInFolderOpensTheOutputsFolder)
{
    build_shown();
    import_both(cut(), bin());
    for (const bool show : {true, false}) {
        dialogs.calls.clear();
        dialogs.answer(out_dir());
        if (QFileInfo::exists(output()))
            dialogs.answer(true); // File Exists: replace
        dialogs.answer(show);
        app->process_files();
        EXPECT_EQ(dialogs.calls.back().kind, u"information"_s);
        EXPECT_EQ(dialogs.action_label, u"Show in Folder"_s);
    }
    EXPECT_EQ(launcher.shown_in_folder, QStringList{output()});

    // A desktop that cannot show folders says so.
    launcher.failure = u"no program to show folders is set up"_s;
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    dialogs.answer(true);
    dialogs.answer(true);
    app->process_files();
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back().kind, u"error"_s);
    EXPECT_EQ(dialogs.calls.back().text, u"Could not show the folder: no program to show folders is set up"_s);
}

} // namespace
} // namespace kestrin::test
