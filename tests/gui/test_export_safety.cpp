// The window's export where the output path is a link: the question over
// the existing output names the file the link leads to, and an output that
// leads to one of the inputs is refused after the answer, before anything
// is written, with the error box and the status "Error".

#include "tests/support/window_test.h"
#include "tests/support/row_name.h"

#include "common/native_path.h"

#include <QFileInfo>
#include <QLabel>

#include <unistd.h>

#include <ostream>
#include <string>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

using namespace Qt::StringLiterals;

class ExportSafety : public WindowTest {
protected:
    /// Copies of the fixtures, so that a wrong write could not harm them.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(out_dir()));
        write_bytes(cut(), read_bytes(gui_data(u"cut.edl"_s)));
        write_bytes(bin(), read_bytes(gui_data(u"bin.txt"_s)));
    }

    QString cut() const { return dir_.filePath(u"in/cut.edl"_s); }
    QString bin() const { return dir_.filePath(u"in/bin.txt"_s); }

    void link_output_to(const QString& target) const
    {
        ASSERT_EQ(::symlink(native_path(target).constData(), native_path(output()).constData()), 0);
    }

    /// Imports both files, answers the folder dialog and the question, and
    /// exports.
    void export_answering(bool overwrite)
    {
        build_shown();
        import_both(cut(), bin());
        dialogs.calls.clear();
        dialogs.answer(out_dir());
        dialogs.answer(overwrite);
        app->process_files();
    }

    QString question_with(const QString& link_line) const
    {
        return u"The file cut_matched.edl already exists.\n"_s + link_line + u"\nDo you want to overwrite it?"_s;
    }
};

TEST_F(ExportSafety, ALinkToTheEdlIsRefusedBeforeAnyQuestion)
{
    // Asking "File Exists" first would promise a write that OK then refuses.
    const QByteArray edl_bytes = read_bytes(cut());
    const QByteArray bin_bytes = read_bytes(bin());
    link_output_to(cut());
    build_shown();
    import_both(cut(), bin());
    dialogs.calls.clear();
    dialogs.answer(out_dir());
    app->process_files();

    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].kind, u"directory"_s) << dialogs.calls[0];
    const DialogCall& error = dialogs.calls[1];
    EXPECT_EQ(error.kind, u"error"_s);
    EXPECT_EQ(error.title, u"Error"_s);
    EXPECT_EQ(error.text, u"Error generating EDL: Cannot write \"%1\": that would replace the input EDL \"%2\""_s.arg(
                              output(), cut()));
    EXPECT_EQ(app->status_var, u"Error"_s);
    EXPECT_EQ(app->status_label->text(), u"Error"_s);
    EXPECT_EQ(read_bytes(cut()), edl_bytes);
    EXPECT_EQ(read_bytes(bin()), bin_bytes);
    EXPECT_TRUE(is_link(output()));
}

/// Where the link at the output path leads, and the answer to the question.
struct LinkCase {
    const char* name;
    bool target_exists;
    bool overwrite;
};

class ALinkElsewhere : public ExportSafety, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ALinkElsewhere, IsNamedAndWrittenThrough)
{
    const LinkCase& c = GetParam();
    const QString other = dir_.filePath(u"other.edl"_s);
    if (c.target_exists)
        write_bytes(other, "an earlier export\n");
    link_output_to(other);
    export_answering(c.overwrite);

    ASSERT_GE(dialogs.calls.size(), 2u);
    const QString real_other = QFileInfo(dir_.path()).canonicalFilePath() + u"/other.edl"_s;
    const QString line = c.target_exists
        ? u"It is a link to %1, which will be replaced.\n"_s.arg(real_other)
        : u"It is a link to %1, which does not exist yet and will be created.\n"_s.arg(real_other);
    EXPECT_EQ(dialogs.calls[1].text, question_with(line));
    EXPECT_EQ(app->status_var, u"Ready"_s);
    EXPECT_TRUE(is_link(output()));
    if (c.overwrite) {
        EXPECT_EQ(dialogs.calls.back().kind, u"information"_s) << dialogs.calls.back();
        EXPECT_EQ(read_bytes(other), read_bytes(gui_data(u"cut_matched_updates.edl"_s)));
    } else {
        EXPECT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(read_bytes(other), QByteArray("an earlier export\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ALinkElsewhere,
                         ::testing::Values(LinkCase{"existing_target_ok", true, true},
                                           LinkCase{"existing_target_cancel", true, false},
                                           LinkCase{"dangling_link_ok", false, true}), RowName());

} // namespace
} // namespace kestrin::test
