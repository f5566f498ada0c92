// kestrin-conform on real editorial input: an ALE bin, and an EDL with event
// lines the reader passes over, which standard error counts by cause.

#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using kestrin::test::ProgramRun;
using kestrin::test::run_program;

/// A cut as a file-based system writes one: one event on a tape reel, two
/// on "AX" reels, and a dissolve whose incoming side carries a duration.
const QByteArray MIXED_CUT = "TITLE: MIXED\n"
                             "FCM: NON-DROP FRAME\n"
                             "001  SH010    V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                             "* FROM CLIP NAME: SH010_COMP_v012\n"
                             "002  AX       V     C        00:00:00:00 00:00:02:00 01:00:05:00 01:00:07:00\n"
                             "* FROM CLIP NAME: SH020_COMP_v003.mov\n"
                             "003  AX       V     C        00:00:00:00 00:00:00:00 01:00:07:00 01:00:07:00\n"
                             "003  SH030    V     D    012 00:00:00:00 00:00:03:00 01:00:07:00 01:00:10:00\n"
                             "* FROM CLIP NAME: SH020_COMP_v003.mov\n"
                             "* TO CLIP NAME: SH030_COMP_v001\n";

const QByteArray ONLY_AX_CUT = "TITLE: FILES\n"
                               "001  AX       V     C        00:00:00:00 00:00:02:00 01:00:00:00 01:00:02:00\n"
                               "* FROM CLIP NAME: SH020_COMP_v003.mov\n";

/// The bin as Avid exports an ALE, with CR LF line ends and the empty
/// Color column first.
const QByteArray ALE_BIN = "Heading\r\n"
                           "FIELD_DELIM\tTABS\r\n"
                           "VIDEO_FORMAT\t1080\r\n"
                           "FPS\t24\r\n"
                           "\r\n"
                           "Column\r\n"
                           "Color\tName\tTape\tStart\r\n"
                           "\r\n"
                           "Data\r\n"
                           "   \tSH010_COMP_v012\t\t01:00:00:00\r\n"
                           "   \tSH010_COMP_v014\tSH010_V14\t01:00:00:00\r\n";

const QByteArray PASSED_OVER = "3 event lines passed over: 2 on AX reels, 1 transition \xC2\xB7 3 other lines left out: "
                               "3 comments (the whole cut keeps every line)\n";

class ConformRealInput : public kestrin::test::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        write("mixed.edl", MIXED_CUT);
        write("files.edl", ONLY_AX_CUT);
        write("bin.ALE", ALE_BIN);
    }
};

} // namespace

TEST_F(ConformRealInput, ExportFromAnAleSaysWhatWasPassedOver)
{
    const ProgramRun run = run_program({"--edl", path("mixed.edl"), "--bin", path("bin.ALE")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QDir::toNativeSeparators(path("mixed_matched.edl")).toUtf8() + "\n");
    EXPECT_EQ(run.err, PASSED_OVER);

    QFile written(path("mixed_matched.edl"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("SH010_V14 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                              "* FROM CLIP NAME: SH010_COMP_v014\n"))
        << text.toStdString();
}

TEST_F(ConformRealInput, EveryModeSaysItOnStandardError)
{
    const struct {
        const char* what;
        QStringList arguments;
    } CASES[] = {
        {"standard output", {"--edl", path("mixed.edl"), "--bin", path("bin.ALE"), "--stdout"}},
        {"analysis", {"--analysis", "--edl", path("mixed.edl"), "--bin", path("bin.ALE")}},
        {"analysis of the EDL alone", {"--analysis", "--edl", path("mixed.edl"), "--format", "json"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = run_program(c.arguments);
        EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
        EXPECT_FALSE(run.out.isEmpty());
        EXPECT_EQ(run.err, PASSED_OVER);
    }
}

TEST_F(ConformRealInput, TheCountStandsBeforeTheFailureItExplains)
{
    const ProgramRun run = run_program({"--edl", path("files.edl"), "--bin", path("bin.ALE")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "1 event line passed over: 1 on an AX reel \xC2\xB7 1 other line left out: 1 comment (the "
                       "whole cut keeps every line)\n"
                       "No clips found in EDL file: 1 event line passed over: 1 on an AX reel. The whole cut reads "
                       "them: give --whole-cut.\n");
    EXPECT_FALSE(QFile::exists(path("files_matched.edl")));
}

TEST_F(ConformRealInput, AnAleWithoutItsDataLineFailsByName)
{
    write("broken.ale", "Heading\nFIELD_DELIM\tTABS\nColumn\nName\tTape\n");
    const ProgramRun run = run_program({"--edl", path("mixed.edl"), "--bin", path("broken.ale")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Error parsing bin file: The ALE bin file \"" + QDir::toNativeSeparators(path("broken.ale")).toUtf8()
                           + "\" has no \"Data\" line\n");
    EXPECT_FALSE(QFile::exists(path("mixed_matched.edl")));
}

TEST_F(ConformRealInput, TheWholeCutSaysWhatItPassesOverToo)
{
    // Codes in lower case and an hour of one digit: event lines, which the
    // whole cut reads; a record out without its frames, which it cannot.
    write("odd.edl", "TITLE: ODD FORMS\n"
                     "001  SH010    v     c        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                     "* FROM CLIP NAME: SH010_COMP_v012\n"
                     "002  SH020    V     C        1:00:10:00 1:00:15:00 01:00:05:00 01:00:10:00\n"
                     "* FROM CLIP NAME: SH020_COMP_v003\n"
                     "003  SH030    V     C        00:00:10:00 00:00:15:00 01:00:10:00 01:00:03\n"
                     "* FROM CLIP NAME: SH030_COMP_v001\n");
    write("odd_bin.txt", "Name\nSH010_COMP_v014\nSH020_COMP_v004\nSH030_COMP_v002\n");
    const ProgramRun whole
        = run_program({"--edl", path("odd.edl"), "--bin", path("odd_bin.txt"), "--whole-cut", "--stdout"});
    EXPECT_EQ(whole.exit_code, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.err, "1 event line passed over: 1 in another form\n");
    EXPECT_EQ(whole.out, "TITLE: ODD FORMS\n"
                         "* GENERATED BY KESTRIN\n"
                         "001  SH010_COMP_v014 v     c        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                         "* FROM CLIP NAME: SH010_COMP_v014\n"
                         "002  SH020_COMP_v004 V     C        1:00:10:00 1:00:15:00 01:00:05:00 01:00:10:00\n"
                         "* FROM CLIP NAME: SH020_COMP_v004\n"
                         "003  SH030    V     C        00:00:10:00 00:00:15:00 01:00:10:00 01:00:03\n"
                         "* FROM CLIP NAME: SH030_COMP_v001\n");

    // The default reading reads none of the three, and says so.
    const ProgramRun standard = run_program({"--edl", path("odd.edl"), "--bin", path("odd_bin.txt"), "--stdout"});
    EXPECT_EQ(standard.exit_code, 1);
    EXPECT_EQ(standard.err, "3 event lines passed over: 3 in other forms \xC2\xB7 3 other lines left out: 3 comments "
                            "(the whole cut keeps every line)\n"
                            "No clips found in EDL file: 3 event lines passed over: 3 in other forms. The whole cut "
                            "reads them: give --whole-cut.\n");
}

TEST_F(ConformRealInput, TheDefaultReadingSaysWhatTheWholeCutWouldWrite)
{
    // A cut as Premiere writes one: its clips on "AX" reels and in the
    // incoming sides of dissolves, which the default reading passes over,
    // and three black slugs, which it reads.
    const QString data = QStringLiteral(KESTRIN_TEST_DATA_DIR "/passed_over/");
    const QStringList files{"--edl", data + "premiere_cut.edl", "--bin", data + "premiere_bin.txt", "--stdout"};
    const QByteArray passed_over = "6 event lines passed over: 6 on AX reels \xC2\xB7 8 other lines left out: "
                                   "6 comments, 2 other lines (the whole cut keeps every line)\n";
    const QByteArray updates = "3 event lines that this export passes over hold updates: the whole cut would write "
                               "them (--whole-cut).";

    // Something to write: one line on standard error, and the export as asked.
    const ProgramRun slugs = run_program(files + QStringList{"--keep-unmatched"});
    EXPECT_EQ(slugs.exit_code, 0) << slugs.err.toStdString();
    EXPECT_EQ(slugs.err, passed_over + updates + "\n");
    EXPECT_EQ(slugs.out.count("* FROM CLIP NAME: BL\n"), 3) << slugs.out.toStdString();

    // Nothing to write: "Empty EDL" says it in place of its advice.
    const ProgramRun empty = run_program(files);
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.err, passed_over + "Empty EDL " + updates + "\n");
    EXPECT_EQ(empty.out, "");

    // The whole cut writes them, and has nothing to offer.
    const ProgramRun whole = run_program(files + QStringList{"--whole-cut"});
    EXPECT_EQ(whole.exit_code, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(whole.out.contains("* TO CLIP NAME: PR_020_comp_v004.mov\n")) << whole.out.toStdString();
}

TEST_F(ConformRealInput, ADeliveryFolderIsABin)
{
    // The vendor's folder as delivered, given as --bin: its passed-over
    // line stands on standard error like the EDL's; no count of the scan as
    // it went, since standard error is no terminal here.
    write("delivery/SH010_COMP_v014/SH010_COMP_v014.1001.exr", "x");
    write("delivery/SH010_COMP_v014/SH010_COMP_v014.1002.exr", "x");
    write("delivery/readme.txt", "x");
    const ProgramRun run = run_program({"--edl", path("mixed.edl"), "--bin", path("delivery"), "--stdout"});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "3 files: 1 clip \xC2\xB7 1 passed over: 1 not media\n" + PASSED_OVER);
    EXPECT_TRUE(run.out.contains("  1  SH010_COMP_v014 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                                 "* FROM CLIP NAME: SH010_COMP_v014\n"))
        << run.out.toStdString();
}
