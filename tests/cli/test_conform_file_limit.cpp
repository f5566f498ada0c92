// kestrin-conform under a file-size limit (ulimit -f): the built program in a
// child process whose limit is smaller than the EDL it writes. The write
// must fail with a message, not kill the program, and leave the previous
// output as it was.

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

namespace {

using kestrin::test::folder_entries;
using kestrin::test::read_bytes;
using kestrin::test::write_bytes;

const QString FIXTURES = QStringLiteral(KESTRIN_TEST_DATA_DIR "/cli");

TEST(ConformFileSizeLimit, WritePastTheLimitFailsWithFileTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString edl = dir.filePath(QStringLiteral("cut.edl"));
    const QString bin = dir.filePath(QStringLiteral("bin.txt"));
    ASSERT_TRUE(QFile::copy(FIXTURES + QStringLiteral("/cut.edl"), edl));
    ASSERT_TRUE(QFile::copy(FIXTURES + QStringLiteral("/bin.txt"), bin));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString output = dir.filePath(QStringLiteral("out/cut_matched.edl"));
    const QByteArray previous = "TITLE: PREVIOUS\n";
    write_bytes(output, previous);

    QProcess process;
    process.setProgram(QStringLiteral(KESTRIN_CONFORM_PROGRAM));
    process.setArguments({QStringLiteral("--edl"), edl, QStringLiteral("--bin"), bin, QStringLiteral("--output-dir"),
                          dir.filePath(QStringLiteral("out")), QStringLiteral("--force")});
    process.setChildProcessModifier([] {
        // The default action, whatever this test inherited: the program itself
        // must be the one that keeps SIGXFSZ from killing it.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 32; // far less than the EDL it writes
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start();
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();

    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed by a signal";
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith('\n')) << err.toStdString();
    EXPECT_TRUE(err.contains("File too large")) << err.toStdString();
    EXPECT_TRUE(err.contains(QFile::encodeName(QDir::toNativeSeparators(output)))) << err.toStdString();
    EXPECT_EQ(read_bytes(output), previous);
    EXPECT_EQ(folder_entries(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("cut_matched.edl")})
        << "a temporary file was left behind";
}

} // namespace
