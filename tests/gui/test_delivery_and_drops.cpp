// The window's ways in beside the two file dialogs: a delivery folder as the
// bin (scanned in the background, cancellable), files dropped on the window,
// File › Open Recent with the folder each dialog opens in, and "Show in
// Folder" after either export.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"
#include "app/summary_label.h"
#include "common/native_path.h"

#include <QDir>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include <memory>
#include <string>

#include <fcntl.h>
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
        return shown_entries(menu);
    }

    QAction* recent_action(int index) const
    {
        return window->findChild<QMenu*>(u"recent_menu"_s)->actions().at(index);
    }

    /// Imports the test cut and delivery() through their dialogs; the folder.
    QString import_cut_and_delivery()
    {
        const QString folder = delivery();
        dialogs.answer(cut());
        app->select_edl_file();
        dialogs.answer(folder);
        app->select_delivery_folder();
        return folder;
    }

    /// The entry of the pair last conformed, and the separator below it.
    static QStringList pair_entry(const QString& edl, const QString& bin)
    {
        return {u"EDL + bin: %1, %2"_s.arg(QFileInfo(edl).fileName(), QFileInfo(bin).fileName()), u"---"_s};
    }
};

TEST_F(DeliveryAndDrops, ADeliveryFolderIsTheBinAndItsScanIsSummed)
{
    build_shown();
    const QString folder = import_cut_and_delivery();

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
    // The status line says what a cancel leaves in use, with or without a bin.
    dialogs.answer(delivery());
    dialogs.cancel_next_background = true;
    app->select_delivery_folder();
    EXPECT_EQ(app->status_label->text(), u"Reading the delivery folder was cancelled: no bin is imported"_s);
    import_both(cut(), bin());
    const std::size_t clips = app->bin_clips.clip_count();
    const std::size_t matched = app->match_tables.matched_clips.size();

    dialogs.answer(delivery());
    dialogs.cancel_next_background = true;
    app->select_delivery_folder();
    EXPECT_EQ(dialogs.calls.back().kind, u"progress"_s) << "no box after a cancel";
    EXPECT_EQ(app->status_label->text(), u"Reading the delivery folder was cancelled: the previous bin is kept"_s);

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

TEST_F(DeliveryAndDrops, WhileFilesHoverTheStatusLineSaysWhereTheyWouldGo)
{
    build_shown();
    const QString other_cut = path(u"other.edl"_s);
    QFile::copy(cut(), other_cut);
    const struct {
        const char* name;
        QStringList paths;
        QString said;
    } cases[] = {
        {"an EDL", {cut()}, u"Drop to import as the EDL"_s},
        {"a bin listing", {bin()}, u"Drop to import as the bin"_s},
        {"a delivery folder", {delivery()}, u"Drop to import as the bin"_s},
        {"one of each", {bin(), cut()}, u"Drop to import as the EDL and the bin"_s},
        {"two EDLs", {cut(), other_cut},
         u"Kestrin takes an EDL (.edl), a bin listing (tab-delimited text or an ALE) or a delivery folder: one of "
         u"each at a time."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> urls;
        for (const QString& file : c.paths)
            urls << QUrl::fromLocalFile(file);
        QMimeData data;
        data.setUrls(urls);
        const auto enter = [&](QWidget* target) {
            QDragEnterEvent event(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        const auto leave = [](QWidget* target) {
            QDragLeaveEvent event;
            QApplication::sendEvent(target, &event);
        };
        enter(app->search_entry);
        EXPECT_EQ(app->status_label->text(), c.said);
        // From one part of the window to the next, it goes on saying so.
        leave(app->search_entry);
        enter(app->edl_entry);
        QApplication::processEvents();
        EXPECT_EQ(app->status_label->text(), c.said);
        // Out of the window: the status as it was.
        leave(app->edl_entry);
        QApplication::processEvents();
        EXPECT_EQ(app->status_label->text(), u"Ready"_s);
        EXPECT_EQ(app->status_var, u"Ready"_s);
    }
    // A drop ends it too, and imports.
    EXPECT_TRUE(drop({cut()}));
    EXPECT_EQ(app->status_label->text(), u"Ready"_s);
    EXPECT_EQ(app->edl_file, cut());
}

TEST_F(DeliveryAndDrops, AClipOfTheDeliveryIsShownInItsFolder)
{
    build_shown();
    const QString folder = delivery();
    for (const char* frame : {"1001", "1002"}) // one eye of a clip that no event uses
        write_bytes(folder + u"/VENDOR/SH050_COMP_v001_left."_s + QLatin1String(frame) + u".exr"_s, "x");
    import_cut_and_delivery();
    const auto show = [this](const QString& row_text) {
        for (int row = 0; row < app->analysis_model->rowCount(); ++row) {
            if (!app->analysis_model->row_at(row).clip_name.startsWith(row_text))
                continue;
            const QRect cell = app->analysis_tree->visualRect(app->analysis_model->index(row, 0));
            QMenu* menu = app->open_row_menu(cell.center());
            QAction* action = menu->findChild<QAction*>(u"show_in_folder_action"_s);
            const bool enabled = action != nullptr && action->isEnabled();
            if (enabled)
                action->trigger();
            menu->close();
            return enabled;
        }
        ADD_FAILURE() << "no row " << row_text.toStdString();
        return false;
    };
    // A movie; a sequence's folder, not one of its frames; one eye of a clip
    // that no event uses, deeper down.
    EXPECT_TRUE(show(u"SH010_COMP"_s));
    EXPECT_TRUE(show(u"SH020_COMP"_s));
    EXPECT_TRUE(show(u"SH050_COMP"_s));
    EXPECT_EQ(launcher.shown_in_folder,
              (QStringList{folder + u"/SH010_COMP_v014.mov"_s, folder + u"/SH020_COMP_v006"_s,
                           folder + u"/VENDOR/SH050_COMP_v001_left.1001.exr"_s}));
    EXPECT_FALSE(show(u"SH030_PLATE"_s)) << "an event the delivery has no clip for";
    EXPECT_EQ(dialogs.of_kind(u"progress"_s).back().title, u"Finding the Clip"_s);

    // Moved away since the folder was read: said, with the folder.
    QFile::remove(folder + u"/SH010_COMP_v014.mov"_s);
    dialogs.calls.clear();
    EXPECT_TRUE(show(u"SH010_COMP"_s));
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back(),
              (DialogCall{"error", window.get(), "Error",
                          "\"SH010_COMP_v014\" is no longer in the delivery folder; import the folder again.",
                          QDir::toNativeSeparators(folder)}));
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

/// What a drag's source offers, and how the window takes the files.
struct OfferedActions {
    const char* name;
    Qt::DropActions offered;
    Qt::DropAction taken; ///< IgnoreAction: refused
};

const OfferedActions OFFERS[] = {
    {"copy_or_move", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
    {"every_action", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
    {"move_or_link", Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
    {"move_alone", Qt::MoveAction, Qt::IgnoreAction},
};

class DropActions : public DeliveryAndDrops, public ::testing::WithParamInterface<OfferedActions> {};

TEST_P(DropActions, AreACopyOrALinkNeverAMove)
{
    const OfferedActions& c = GetParam();
    build_shown();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(cut())});
    QWidget* target = app->search_entry;
    const QPoint where = target->rect().center();
    // Shift proposes a move, as a file manager does within one disk.
    QDragEnterEvent enter(where, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QDragMoveEvent move(where, c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QDropEvent dropped(QPointF(where), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    for (QDropEvent* event : {static_cast<QDropEvent*>(&enter), static_cast<QDropEvent*>(&move), &dropped}) {
        QApplication::sendEvent(target, event);
        EXPECT_EQ(event->isAccepted(), c.taken != Qt::IgnoreAction) << event->type();
        if (c.taken != Qt::IgnoreAction) {
            EXPECT_EQ(event->dropAction(), c.taken) << event->type();
        }
    }
    QTest::qWait(300); // the import runs once the drop has ended
    EXPECT_EQ(app->edl_file, c.taken == Qt::IgnoreAction ? QString() : cut());
    EXPECT_TRUE(app->search_entry->text().isEmpty()) << "refused, it is no text for the field under it either";
}

INSTANTIATE_TEST_SUITE_P(Offered, DropActions, ::testing::ValuesIn(OFFERS), RowName());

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

    // The pair first: the EDL and the bin in use when the list was kept.
    const QStringList expected = pair_entry(cut(), folder)
        + QStringList{u"EDL: "_s + QDir::toNativeSeparators(cut()), u"EDL: "_s + QDir::toNativeSeparators(second_cut),
                      u"Folder: "_s + QDir::toNativeSeparators(folder), u"Bin: "_s + QDir::toNativeSeparators(bin()),
                      u"---"_s, u"Clear Menu"_s};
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
    recent_action(3)->trigger();
    EXPECT_EQ(app->edl_file, second_cut);
    recent_action(4)->trigger(); // the delivery folder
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

TEST_F(DeliveryAndDrops, OpenRecentBringsBackTheLastPairInOneStep)
{
    build_shown();
    const QString folder = import_cut_and_delivery();

    // The next day: one entry imports both, and asks for nothing.
    window.reset();
    QApplication::processEvents();
    build_shown();
    app->auto_prompt_secondary = 1;
    EXPECT_EQ(recent_entries().first(2), pair_entry(cut(), folder));
    const QString paths = QDir::toNativeSeparators(cut()) + u'\n' + QDir::toNativeSeparators(folder);
    EXPECT_EQ(recent_action(0)->toolTip(), paths);
    dialogs.calls.clear();
    recent_action(0)->trigger();
    QTest::qWait(2 * KestrinApp::SECONDARY_IMPORT_DELAY_MS);
    EXPECT_EQ(app->edl_file, cut());
    EXPECT_EQ(app->bin_file, folder);
    EXPECT_TRUE(app->bin_scan.has_value()) << "read as the delivery folder it was";
    EXPECT_EQ(app->match_tables.matched_clips.size(), 2u);
    EXPECT_EQ(dialogs.of_kind(u"open_file"_s).size(), 0u);

    // One of the two gone: said, and the pair and that entry leave the list.
    QDir(folder).removeRecursively();
    dialogs.calls.clear();
    recent_action(0)->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text,
              u"\"%1\" is no longer there; it is taken off the list."_s.arg(QDir::toNativeSeparators(folder)));
    EXPECT_EQ(recent_entries(), (QStringList{u"EDL: "_s + QDir::toNativeSeparators(cut()), u"---"_s, u"Clear Menu"_s}));
}

TEST_F(DeliveryAndDrops, OpenRecentOpensANameThatIsNotUtf8)
{
    const QByteArray native = QFile::encodeName(dir_.path()) + "/caf\xE9 \xFF.edl";
    // QTemporaryDir cannot remove a name that Qt cannot decode.
    const std::unique_ptr<const char, void (*)(const char*)> remove(native.constData(),
                                                                     [](const char* name) { ::unlink(name); });
    {
        QFile from(cut());
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        const QByteArray bytes = from.readAll();
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const QString name = path_from_native(native);
    build_shown();
    dialogs.answer(name);
    app->select_edl_file();
    const std::size_t events = app->edl_clips.size();
    ASSERT_GT(events, 0u) << "the file under that name was read";

    // The next start reads the list from the disk.
    window.reset();
    QApplication::processEvents();
    build_shown();
    ASSERT_EQ(recent_entries().front(), u"EDL: "_s + QDir::toNativeSeparators(name));
    dialogs.calls.clear();
    recent_action(0)->trigger();
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.calls.front();
    EXPECT_EQ(native_path(app->edl_file), native);
    EXPECT_EQ(app->edl_clips.size(), events);
}

TEST_F(DeliveryAndDrops, ADamagedListIsSetAsideAndTheStatusBarSaysSo)
{
    const QString list = state_base() + u"/Kestrin/recent.json"_s;
    const QByteArray damaged = R"({"recent": [{"kind": "edl", "path": "/cuts/reel1.edl"},)";
    write_bytes(list, damaged);
    build_shown();
    const QString said = u"The recent-files list \"%1\" is not valid JSON, so it was set aside as "
                         u"\"recent.json.damaged\" and a new list begun."_s.arg(QDir::toNativeSeparators(list));
    EXPECT_EQ(app->status_label->text(), said);
    EXPECT_EQ(app->status_label->toolTip(), said) << "shown elided, whole in the tooltip";
    const int narrowest = window->minimumSizeHint().width();
    app->set_status(u"Ready"_s);
    EXPECT_EQ(window->minimumSizeHint().width(), narrowest) << "a long notice does not widen the window";
    EXPECT_TRUE(dialogs.calls.empty()) << "no box at the start";
    EXPECT_EQ(recent_entries(), QStringList{u"Clear Menu"_s});

    import_both(cut(), bin());
    EXPECT_EQ(read_bytes(list + u".damaged"_s), damaged) << "the import after it does not touch it";
    const QStringList newest{u"Bin: "_s + QDir::toNativeSeparators(bin()), u"EDL: "_s + QDir::toNativeSeparators(cut())};
    EXPECT_EQ(recent_entries().first(4), pair_entry(cut(), bin()) + newest);

    // Said once: the next start finds a good list.
    window.reset();
    QApplication::processEvents();
    build_shown();
    EXPECT_EQ(app->status_label->text(), u"Ready"_s);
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

/// An export whose success box offers "Show in Folder".
struct ExportKind {
    const char* name;
    bool change_list; ///< else the EDL
};

class ShowInFolder : public DeliveryAndDrops, public ::testing::WithParamInterface<ExportKind> {
protected:
    QString written() const { return GetParam().change_list ? path(u"out/changes.csv"_s) : output(); }

    /// Runs the export into written(), replacing it when it is there, and
    /// answers @p show to its success box.
    void export_and_answer(bool show)
    {
        dialogs.answer(GetParam().change_list ? written() : out_dir());
        if (QFileInfo::exists(written()))
            dialogs.answer(true); // File Exists: replace
        dialogs.answer(show);
        if (GetParam().change_list)
            app->export_change_list();
        else
            app->process_files();
    }
};

TEST_P(ShowInFolder, OpensTheFolderOfTheFileWritten)
{
    build_shown();
    import_both(cut(), bin());
    for (const bool show : {true, false}) {
        dialogs.calls.clear();
        dialogs.action_label.clear();
        export_and_answer(show);
        ASSERT_FALSE(dialogs.calls.empty());
        EXPECT_EQ(dialogs.calls.back().kind, u"information"_s);
        EXPECT_EQ(dialogs.calls.back().title, u"Success"_s);
        EXPECT_EQ(dialogs.action_label, u"Show in Folder"_s);
    }
    EXPECT_EQ(launcher.shown_in_folder, QStringList{written()});

    // A desktop that cannot show folders says so.
    launcher.failure = u"no program to show folders is set up"_s;
    dialogs.calls.clear();
    export_and_answer(true);
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.back(), (DialogCall{"error", window.get(), "Error",
                                                "Could not show the folder: no program to show folders is set up",
                                                QDir::toNativeSeparators(written())}));
}

INSTANTIATE_TEST_SUITE_P(AfterEach, ShowInFolder,
                         ::testing::Values(ExportKind{"edl", false}, ExportKind{"change_list", true}), RowName());

} // namespace
} // namespace kestrin::test
