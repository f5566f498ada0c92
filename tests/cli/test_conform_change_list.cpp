// kestrin-conform --change-list: the change list alone or beside the EDL,
// in CSV or PDF, with the export's rules for existing files and inputs.

#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <vector>

namespace {

using kestrin::test::ProgramRun;
using kestrin::test::read_bytes;
using kestrin::test::run_program;

const QString FIXTURES = QStringLiteral(KESTRIN_TEST_DATA_DIR "/cli");

/// The text of the PDF at @p path, laid out as printed (pdftotext -layout).
QByteArray pdf_text(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    EXPECT_FALSE(pdftotext.isEmpty()) << "pdftotext is not installed (poppler-utils): scripts/install-deps installs it";
    QProcess text;
    text.start(pdftotext, {"-layout", path, "-"});
    EXPECT_TRUE(text.waitForFinished(60000));
    return text.readAllStandardOutput();
}

class ConformChangeList : public kestrin::test::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        for (const char* name : {"cut.edl", "bin.txt"})
            ASSERT_TRUE(QFile::copy(QDir(FIXTURES).filePath(name), path(name))) << name;
    }

    QStringList conform(const QStringList& more) const
    {
        return QStringList{"--edl", path("cut.edl"), "--bin", path("bin.txt")} + more;
    }

    QStringList new_entries() const
    {
        QStringList entries = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        entries.removeIf([](const QString& name) { return name == "cut.edl" || name == "bin.txt"; });
        return entries;
    }
};

TEST_F(ConformChangeList, AloneWritesTheListAndNoEdl)
{
    const QString list = path("changes.csv");
    const ProgramRun run = run_program(conform({"--keep-unmatched", "--change-list", list, "--no-edl"}));
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (list + "\n").toUtf8());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(new_entries(), QStringList{"changes.csv"});
    const QByteArray csv = read_bytes(list);
    EXPECT_TRUE(csv.startsWith("Event,Record In,Record Out,Reel,Written Reel,Clip Name,Written Clip Name,"
                               "EDL Version,Bin Version,Outcome,Written\r\n"));
    for (const char* row :
         {"\r\n001,01:00:00:00,01:00:05:00,A001C003,SH010_COMP_v014,SH010_COMP_v012.0000,SH010_COMP_v014,V012,V014,"
          "updated,yes\r\n",
          "\r\n003,01:00:10:00,01:00:14:00,SH020,SH020,sh020_plate_v007,sh020_plate_v007,V007,V005,"
          "downgrade skipped,yes\r\n",
          "\r\nEvents,4,", "\r\nUpdated,1,", "\r\nWritten,4,"}) {
        EXPECT_TRUE(csv.contains(row)) << row << "\n" << csv.toStdString();
    }
}

TEST_F(ConformChangeList, BesideTheEdlBothAreWrittenAndTheEdlIsTheSame)
{
    const ProgramRun plain = run_program(conform({"--output-dir", dir_.path()}));
    ASSERT_EQ(plain.exit_code, 0) << plain.err.toStdString();
    const QByteArray edl = read_bytes(path("cut_matched.edl"));
    ASSERT_TRUE(QFile::remove(path("cut_matched.edl")));

    const ProgramRun run = run_program(conform({"--change-list", path("changes.csv")}));
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (path("cut_matched.edl") + "\n" + path("changes.csv") + "\n").toUtf8());
    EXPECT_EQ(read_bytes(path("cut_matched.edl")), edl);
    // Left out of the EDL, and said so in the list.
    EXPECT_TRUE(read_bytes(path("changes.csv")).contains(",not in bin,no\r\n"));

    // With --stdout the EDL goes there alone; the list is written all the same.
    const ProgramRun to_stdout = run_program(conform({"--stdout", "--change-list", path("more.csv")}));
    EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err.toStdString();
    EXPECT_EQ(to_stdout.out, edl);
    EXPECT_TRUE(QFileInfo::exists(path("more.csv")));
}

TEST_F(ConformChangeList, WritesAPdfWithoutADisplay)
{
    const QString list = path("changes.pdf");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(KESTRIN_CONFORM_PROGRAM, conform({"--whole-cut", "--change-list", list, "--no-edl"}));
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError(), "") << "no chatter of the platform";
    ASSERT_TRUE(read_bytes(list).startsWith("%PDF"));

    const QByteArray shown = pdf_text(list);
    for (const char* part : {"Change list: REEL 1 LOCK", "cut.edl", "whole cut", "SH010_COMP_v014", "Page 1 of 1"})
        EXPECT_TRUE(shown.contains(part)) << part << "\n" << shown.toStdString();
}

TEST_F(ConformChangeList, PrintsFromAFolderOfHostileNamesAndLoadsNothingFromIt)
{
    // The program and a library named like a printing module side by side
    // in the folder it runs in, inputs named like Qt's own options, and a
    // platform asked for that has no display here: the command prints all
    // the same, on its own offscreen platform, and loads nothing it finds.
    const QString program = path("kestrin-conform");
    ASSERT_TRUE(QFile::copy(KESTRIN_CONFORM_PROGRAM, program));
    ASSERT_TRUE(QFile::copy(KESTRIN_TEST_HOSTILE_MODULE, path("kestrin_pdf.so")));
    ASSERT_TRUE(QFile::rename(path("cut.edl"), path("-platform")));
    ASSERT_TRUE(QFile::rename(path("bin.txt"), path("-style")));
    const QString marker = path("module-was-loaded");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("KESTRIN_TEST_LOADED_MARKER", marker);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    process.start(program, {"--edl", "-platform", "--bin", "-style", "--change-list", "-reverse.pdf", "--no-edl"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), "-reverse.pdf\n");
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the library in the folder was loaded";
    ASSERT_TRUE(read_bytes(path("-reverse.pdf")).startsWith("%PDF"));
    const QByteArray shown = pdf_text(path("-reverse.pdf"));
    for (const char* part : {"Change list: REEL 1 LOCK", "-platform", "-style", "SH010_COMP_v014"})
        EXPECT_TRUE(shown.contains(part)) << part << "\n" << shown.toStdString();
}

TEST_F(ConformChangeList, AnExistingListIsKeptUnlessForcedAndNoInputIsReplaced)
{
    const QString list = write("changes.csv", "old");
    ProgramRun run = run_program(conform({"--change-list", list}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "The file changes.csv already exists.\n");
    EXPECT_EQ(read_bytes(list), "old");
    EXPECT_EQ(new_entries(), QStringList{"changes.csv"}) << "nor the EDL, which would have come first";

    run = run_program(conform({"--change-list", list, "--no-edl", "--force"}));
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_TRUE(read_bytes(list).startsWith("Event,"));

    // A link to the EDL named .csv: the EDL stays as it was.
    const QByteArray edl = read_bytes(path("cut.edl"));
    ASSERT_TRUE(QFile::link(path("cut.edl"), path("link.csv")));
    run = run_program(conform({"--change-list", path("link.csv"), "--no-edl", "--force"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.startsWith("Error writing the change list: Cannot write")) << run.err.toStdString();
    EXPECT_EQ(read_bytes(path("cut.edl")), edl);
}

TEST_F(ConformChangeList, WrongArgumentsAreRefusedBeforeAnythingIsRead)
{
    // The EDL does not exist: a refusal says what is wrong with the arguments.
    const QStringList missing{"--edl", path("missing.edl"), "--bin", path("bin.txt")};
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {missing + QStringList{"--change-list", path("changes.txt")}, "must end in .csv or .pdf"},
        {missing + QStringList{"--change-list", path("changes")}, "must end in .csv or .pdf"},
        {missing + QStringList{"--no-edl"}, "--no-edl needs --change-list"},
        {missing + QStringList{"--change-list", path("c.csv"), "--no-edl", "--output-dir", dir_.path()},
         "--output-dir"},
        {missing + QStringList{"--change-list", path("c.csv"), "--no-edl", "--stdout"}, "--stdout"},
        {missing + QStringList{"--analysis", "--change-list", path("c.csv")}, "--change-list writes no file"},
        {missing + QStringList{"--change-list", path("c.csv"), "--change-list", path("d.csv")}, "given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = run_program(c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    EXPECT_TRUE(new_entries().isEmpty()) << new_entries().join(' ').toStdString();
}

} // namespace
