// kestrin-conform --change-list: the change list alone or beside the EDL,
// in CSV or PDF, with the export's rules for existing files and inputs.

#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using kestrin::test::folder_entries;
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

// ---- Out of memory ---------------------------------------------------------------------------

/// A cut of @p events events on reels of their own and its bin, which holds
/// the next version of every clip: every row of the list is an update.
std::pair<QByteArray, QByteArray> cut_and_bin(int events)
{
    QString edl = "TITLE: MEMORY\nFCM: NON-DROP FRAME\n\n";
    QString bin = "Name\tTape\n";
    const auto timecode = [](int frames) {
        return QString::asprintf("%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60, frames / 25 % 60,
                                 frames % 25);
    };
    for (int i = 1; i <= events; ++i) {
        const int at = 90000 + (i - 1) * 125;
        edl += QString::asprintf("%03d  R%05d   V     C        ", i, i) + timecode(250) + ' ' + timecode(375) + ' '
            + timecode(at) + ' ' + timecode(at + 125) + "\n";
        edl += QString::asprintf("* FROM CLIP NAME: SH%05d_COMP_v001\n\n", i);
        bin += QString::asprintf("SH%05d_COMP_v002\tT%05d\n", i, i);
    }
    return {edl.toLatin1(), bin.toLatin1()};
}

/// kestrin-conform run with @p arguments in a child process whose address
/// space is held to @p megabytes (ulimit -v). Nothing when it did not end
/// by itself: killed by a signal (std::terminate aborts) or hung.
std::optional<ProgramRun> run_in(rlim_t megabytes, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(KESTRIN_CONFORM_PROGRAM);
    process.setArguments(arguments);
    process.setChildProcessModifier([megabytes] {
        const rlimit limit{megabytes << 20, megabytes << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
    process.start();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return ProgramRun{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

/// The smallest limit in megabytes, to within @p step, between @p low and
/// @p high at which @p succeeds: the limits below fail and @p high succeeds.
rlim_t smallest_limit(rlim_t low, rlim_t high, rlim_t step, const std::function<bool(rlim_t)>& succeeds)
{
    while (high - low > step) {
        const rlim_t middle = low + (high - low) / 2;
        (succeeds(middle) ? high : low) = middle;
    }
    return high;
}

class ConformChangeListMemory : public kestrin::test::TemporaryFolderTest {};

TEST_F(ConformChangeListMemory, RunningOutWhilePrintingSaysSoAndWritesNothing)
{
    if (kestrin::test::UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limits allow";
    const auto [edl, bin] = cut_and_bin(10000);
    write("cut.edl", edl);
    write("bin.txt", bin);
    ASSERT_TRUE(QFile::copy(QDir(FIXTURES).filePath("cut.edl"), path("small.edl")));
    const QStringList inputs = folder_entries(dir_.path());
    const QString pdf = path("changes.pdf");
    const QStringList print = {"--edl", path("cut.edl"), "--bin", path("bin.txt"), "--change-list", pdf, "--no-edl"};
    const QStringList print_small = {"--edl", path("small.edl"), "--bin", path("bin.txt"), "--change-list", pdf,
                                     "--no-edl", "--force"};
    const auto printed = [&](const QStringList& arguments, rlim_t megabytes) {
        const std::optional<ProgramRun> run = run_in(megabytes, arguments);
        const bool done = run && run->exit_code == 0;
        QFile::remove(pdf);
        return done;
    };

    // Where start-up succeeds: the least memory in which the program prints
    // the list of a small cut. Where printing finishes: the least in which
    // it prints the list of the large one.
    constexpr rlim_t MOST = 4096;
    ASSERT_TRUE(printed(print, MOST)) << "the list is not printed even with " << MOST << " MB";
    const rlim_t start_up = smallest_limit(16, MOST, 4, [&](rlim_t mb) { return printed(print_small, mb); });
    rlim_t enough = start_up + 16;
    while (enough < MOST && !printed(print, enough))
        enough = std::min(MOST, start_up + (enough - start_up) * 2);
    const rlim_t finished
        = smallest_limit(start_up + (enough - start_up) / 2, enough, 1, [&](rlim_t mb) { return printed(print, mb); });
    ASSERT_GT(finished, start_up + 4) << "printing the large list takes no memory to speak of";

    // The limits between: each run prints the list or ends in one line that
    // names the step that ran out and the file, with nothing written.
    const QString printing = "Error writing the change list: Out of memory while printing \"" + pdf + "\"\n";
    const QRegularExpression other_steps(
        "^(Error writing the change list: Out of memory while writing \"" + QRegularExpression::escape(pdf)
        + "\"|Error parsing (EDL|bin) file: Cannot read \"[^\"]+\": the file is too large to read \\(out of "
          "memory\\)|Out of memory while matching \"[^\"]+\" with \"[^\"]+\")\n$");
    constexpr int LIMITS = 10;
    int ran_out_printing = 0;
    for (int k = 0; k < LIMITS; ++k) {
        const rlim_t megabytes = start_up + (finished - start_up) * rlim_t(k) / LIMITS;
        SCOPED_TRACE(std::to_string(megabytes) + " MB (start-up " + std::to_string(start_up) + ", finished "
                     + std::to_string(finished) + ")");
        const std::optional<ProgramRun> run = run_in(megabytes, print);
        ASSERT_TRUE(run) << "killed by a signal";
        if (run->exit_code == 0) {
            EXPECT_TRUE(read_bytes(pdf).startsWith("%PDF"));
            ASSERT_TRUE(QFile::remove(pdf));
        } else {
            EXPECT_EQ(run->exit_code, 1);
            const QString err = QString::fromUtf8(run->err);
            EXPECT_TRUE(err == printing || other_steps.match(err).hasMatch()) << err.toStdString();
            ran_out_printing += err == printing ? 1 : 0;
            EXPECT_EQ(run->out, "");
        }
        EXPECT_EQ(folder_entries(dir_.path()), inputs) << "nothing written, no temporary file left";
    }
    EXPECT_GT(ran_out_printing, 0) << "no limit ran out while printing";
}

} // namespace
