// The window on real editorial input: a bin exported as ALE, chosen through
// the bin dialog, and an EDL whose passed-over event lines the status bar's
// summary counts.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "app/qt_user_dialogs.h"
#include "app/summary_label.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QListView>

namespace kestrin::test {
namespace {

const QByteArray MIXED_CUT = "TITLE: MIXED\n"
                             "FCM: NON-DROP FRAME\n"
                             "001  SH010    V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                             "* FROM CLIP NAME: SH010_COMP_v012\n"
                             "002  AX       V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00\n"
                             "* FROM CLIP NAME: SH020_COMP_v003.mov\n"
                             "003  AX       V     C        00:00:00:00 00:00:00:00 01:00:07:00 01:00:07:00\n"
                             "003  SH030    V     D    012 00:00:00:00 00:00:03:00 01:00:07:00 01:00:10:00\n"
                             "* TO CLIP NAME: SH030_COMP_v001\n";

const QByteArray PLAIN_CUT = "TITLE: PLAIN\n"
                             "001  SH010    V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                             "* FROM CLIP NAME: SH010_COMP_v012\n";

// CR-only line ends, as older Macs wrote them; the Color column is empty.
const QByteArray ALE_BIN = "Heading\rFIELD_DELIM\tTABS\rFPS\t25\r\rColumn\r"
                           "Color\tName\tTape\tStart\r\rData\r"
                           "   \tSH010_COMP_v014\tSH010_V14\t01:00:00:00\r"
                           "   \tSH030_COMP_v002\t\t01:00:00:00\r";

const QString PASSED_OVER = QStringLiteral("3 event lines passed over: 2 on AX reels, 1 transition \u00b7 2 other lines "
                                           "left out: 2 comments (the whole cut keeps every line)");

using RealInput = WindowTest;

TEST_F(RealInput, AnAleBinIsImportedAndMatched)
{
    build_shown();
    import_both(write(QStringLiteral("mixed.edl"), MIXED_CUT), write(QStringLiteral("day1.ALE"), ALE_BIN));
    EXPECT_TRUE(dialogs.of_kind(QStringLiteral("error")).empty());
    EXPECT_EQ(app->bin_clips.clip_count(), 2u);
    ASSERT_EQ(app->match_tables.matched_clips.count(0), 1u);
    EXPECT_EQ(app->match_tables.matched_clips.at(0), (BinClip{"SH010_COMP_v014", "SH010_V14"}));
    EXPECT_EQ(app->summary_label->text(),
              QStringLiteral("1 event: 1 updated \u00b7 1 will be written \u00b7 ") + PASSED_OVER);
}

TEST_F(RealInput, ThePassedOverCountFollowsTheEdlRead)
{
    build_shown();
    dialogs.answer(write(QStringLiteral("mixed.edl"), MIXED_CUT));
    app->select_edl_file();
    EXPECT_EQ(app->summary_label->text(), QStringLiteral("1 event \u00b7 no bin imported \u00b7 ") + PASSED_OVER);

    // A read that fails keeps the list, and the count that came with it. The
    // detector sees ASCII only; the byte after it is no UTF-8, nor a letter
    // of an encoding guessed from the whole file.
    dialogs.answer(write(QStringLiteral("broken.edl"), undecodable_after_the_sample("* ")));
    app->select_edl_file();
    EXPECT_EQ(dialogs.of_kind(QStringLiteral("error")).size(), 1u);
    EXPECT_TRUE(app->summary_label->text().endsWith(PASSED_OVER));

    dialogs.answer(write(QStringLiteral("plain.edl"), PLAIN_CUT));
    app->select_edl_file();
    EXPECT_EQ(app->summary_label->text(), QStringLiteral("1 event \u00b7 no bin imported"));
}

// The dialog opens on a filter that shows every bin listing Kestrin reads,
// ALE among them. The filters name both spellings of the extension: a
// native dialog (GTK) matches its patterns case-sensitively. Qt's own
// dialog, below, ignores case; it shows what each filter, as the dialog
// takes it, picks.
TEST_F(RealInput, TheBinDialogOpensOnEveryBinListing)
{
    build();
    dialogs.answer(QString());
    app->select_bin_file();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList filters = dialogs.calls.front().text.split(QStringLiteral(";;"));
    EXPECT_EQ(filters, (QStringList{"Bin listings (*.txt *.tab *.ale *.ALE)", "Text files (*.txt)",
                                    "Tab delimited (*.tab)", "ALE files (*.ale *.ALE)", "All files (*.*)"}));

    // The filters as the real dialog takes them, on a folder of bins.
    const QString folder = path(QStringLiteral("bins"));
    for (const char* name : {"day1.ale", "DAY2.ALE", "day3.txt", "day4.tab", "notes.pdf"})
        write_bytes(QDir(folder).filePath(QString::fromLatin1(name)), "Name\n");
    const struct {
        int filter;
        QStringList shown;
    } cases[] = {
        {0, {"DAY2.ALE", "day1.ale", "day3.txt", "day4.tab"}},
        {3, {"DAY2.ALE", "day1.ale"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(filters[c.filter].toStdString());
        QFileDialog dialog(nullptr, QStringLiteral("bins"), folder, QtUserDialogs::file_dialog_filter(filters));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.selectNameFilter(filters[c.filter]);
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        const auto shown_names = [list] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                names << list->model()->index(row, 0, root).data().toString();
            names.sort();
            return names;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown_names().size() == c.shown.size(); }))
            << shown_names().join(u' ').toStdString();
        EXPECT_EQ(shown_names(), c.shown);
        dialog.close();
    }
}

} // namespace
} // namespace kestrin::test
