// kestrin-conform and the window write the same bytes from the same inputs
// and options: the command run in-process, the window's export through the
// scripted dialog seam, on a cut with every kind of event (an update, a same
// version, a downgrade, one not in the bin, and an update whose bin tape
// would not read back, so that the event keeps its own reel).

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "cli/conform_command.h"

#include <QCheckBox>

#include <ostream>
#include <sstream>
#include <string>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

struct Options {
    const char* name;
    bool allow_downgrades;
    bool keep_unmatched;
};

class CommandAndWindow : public WindowTest, public ::testing::WithParamInterface<Options> {
protected:
    QString cut() const { return gui_data(QStringLiteral("every_kind.edl")); }
    QString bin() const { return gui_data(QStringLiteral("every_kind_bin.txt")); }
    static QString written_in(const QString& folder) { return folder + QStringLiteral("/every_kind_matched.edl"); }

    /// Runs kestrin-conform with the options into @p folder; its written bytes.
    QByteArray command_export(const QString& folder) const
    {
        QStringList arguments{"--edl", cut(), "--bin", bin(), "--output-dir", folder};
        if (GetParam().allow_downgrades)
            arguments << "--allow-downgrades";
        if (GetParam().keep_unmatched)
            arguments << "--keep-unmatched";
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run_conform(arguments, out, err), CONFORM_EXIT_OK) << err.str();
        EXPECT_EQ(out.str(), written_in(folder).toStdString() + "\n");
        return read_bytes(written_in(folder));
    }

    /// Imports, sets the options and exports in the window into @p folder;
    /// its written bytes.
    QByteArray window_export(const QString& folder)
    {
        build_shown();
        import_both(cut(), bin());
        if (GetParam().allow_downgrades)
            app->allow_downgrades_check->click();
        if (GetParam().keep_unmatched)
            app->keep_unmatched_check->click();
        EXPECT_EQ(app->allow_downgrades_check->isChecked(), GetParam().allow_downgrades);
        EXPECT_EQ(app->keep_unmatched_check->isChecked(), GetParam().keep_unmatched);
        dialogs.calls.clear();
        dialogs.answer(folder);
        app->process_files();
        EXPECT_EQ(dialogs.of_kind(QStringLiteral("information")).size(), 1u) << "the export did not succeed";
        return read_bytes(written_in(folder));
    }
};

TEST_P(CommandAndWindow, WriteTheSameBytes)
{
    const QString command_folder = dir_.filePath(QStringLiteral("command"));
    const QString window_folder = dir_.filePath(QStringLiteral("window"));
    ASSERT_TRUE(QDir().mkpath(command_folder));
    ASSERT_TRUE(QDir().mkpath(window_folder));

    const QByteArray from_command = command_export(command_folder);
    const QByteArray from_window = window_export(window_folder);
    EXPECT_EQ(from_window, from_command);

    // The cut exercises what it is meant to, under every option: the update
    // is written, and the update whose tape has a space keeps its reel.
    EXPECT_TRUE(from_command.contains("SH010_COMP_v014 V     C        00:00:10:00")) << from_command.toStdString();
    EXPECT_TRUE(from_command.contains("A006C001 V     C        00:00:00:00 00:00:02:00 01:00:14:00 01:00:16:00\n"
                                      "* FROM CLIP NAME: SH060_COMP_v002\n"))
        << from_command.toStdString();
    EXPECT_EQ(from_command.contains("SH020_T3"), GetParam().allow_downgrades);
    EXPECT_EQ(from_command.contains("SH030_PLATE_v001"), GetParam().keep_unmatched);
}

INSTANTIATE_TEST_SUITE_P(EachSetting, CommandAndWindow,
                         ::testing::Values(Options{"neither", false, false}, Options{"downgrades", true, false},
                                           Options{"keep_unmatched", false, true}, Options{"both", true, true}),
                         RowName());

} // namespace
} // namespace kestrin::test
