// kestrin-conform with a delivery folder as the bin, where the folder is the
// trouble: folders it may not read, named on standard error, and memory
// that runs out while it is read, named as the folder's.

#include "cli/conform_command.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory_folder.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace {

using kestrin::test::folder_entries;
using kestrin::test::ProgramRun;
using kestrin::test::run_in_child;
using kestrin::test::run_program;
using kestrin::test::write_bytes;

// CUT holds one event whose clip is SH010 at version 12; the first test expects the delivery's
// SH010_comp_v014 to take its place on standard output.
const QByteArray CUT = "TITLE: CUT\n"
                       "001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                       "* FROM CLIP NAME: SH010_comp_v012\n";

TEST(ConformDelivery, FoldersThatCouldNotBeReadAreNamedOnStandardError)
{
    // Permission bits do not stop a process with effective user id 0, so under root the locked
    // folder would be read and the expected error line would never appear.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write_bytes(dir.filePath(QStringLiteral("cut.edl")), CUT);
    const QString delivery = dir.filePath(QStringLiteral("delivery"));
    write_bytes(delivery + QStringLiteral("/VendorX/SH010_comp_v014.mov"), "x");
    // The shot the cut waits for may be in there: the folder is named.
    write_bytes(delivery + QStringLiteral("/VendorX/secret/SH020_comp_v002.mov"), "x");
    const QByteArray secret = QFile::encodeName(delivery + QStringLiteral("/VendorX/secret"));
    // Mode 0 removes read and search rights from VendorX/secret, so the scan can list VendorX but
    // cannot enter secret; SH010 is still found and the run must exit 0.
    ASSERT_EQ(::chmod(secret.constData(), 0), 0);
    // The mode is put back right after the run and before any check, so QTemporaryDir can still
    // delete the folder when an expectation fails.
    const ProgramRun run = run_program({"--edl", dir.filePath(QStringLiteral("cut.edl")), "--bin", delivery, "--stdout"});
    ::chmod(secret.constData(), 0755);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    // Only the one readable movie is counted as a file, and the locked folder appears relative to
    // the bin with the system's reason in brackets.
    EXPECT_EQ(run.err, "1 file: 1 clip \xC2\xB7 1 folder could not be read: VendorX/secret (Permission denied)\n");
    EXPECT_TRUE(run.out.contains("* FROM CLIP NAME: SH010_comp_v014\n")) << run.out.toStdString();
}

TEST(ConformDelivery, MemoryThatRunsOutWhileTheFolderIsReadNamesTheFolderAndWritesNothing)
{
    if (kestrin::test::UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
    if (!QFile::exists(QStringLiteral("/proc/self/statm")))
        GTEST_SKIP() << "no /proc/self/statm to tell the memory the process holds";
    QTemporaryDir dir(kestrin::test::memory_folder_template());
    ASSERT_TRUE(dir.isValid());
    const QString edl = dir.filePath(QStringLiteral("cut.edl"));
    write_bytes(edl, CUT);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    // 20,000 movies of long names: the scan holds some 35 MB of names, far
    // more than the child is given beyond what it holds when it starts.
    const QString delivery = dir.filePath(QStringLiteral("delivery"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("delivery")));
    // Each file is created with openat against this one directory descriptor, so every name is
    // resolved inside the delivery folder rather than through a full path.
    const int folder = ::open(QFile::encodeName(delivery).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string filler(200, 'x');
    for (int shot = 0; shot < 20000; ++shot) {
        // Names run from SH0_ to SH19999_, then 200 filler bytes and "_comp_v001.mov"; the longest
        // is 8 + 200 + 14 = 222 bytes.
        const std::string name = "SH" + std::to_string(shot) + "_" + filler + "_comp_v001.mov";
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ::close(folder);

    const std::string said = run_in_child([&] {
        // rlim_t(16) << 20 is 16 MiB; a failure to set the limit comes back as text, so the check
        // below fails showing that text.
        if (!kestrin::test::limit_address_space(rlim_t(16) << 20))
            return std::string("cannot limit memory");
        std::ostringstream out;
        std::ostringstream err;
        const int exit_code = kestrin::run_conform(
            {QStringLiteral("--edl"), edl, QStringLiteral("--bin"), delivery, QStringLiteral("--output-dir"),
             dir.filePath(QStringLiteral("out"))},
            out, err);
        // Exit code, standard error and standard output are joined into one string, so a single
        // comparison checks all three; standard output must be empty.
        return "exit " + std::to_string(exit_code) + ": " + err.str() + out.str();
    });
    EXPECT_EQ(said, "exit 1: Error parsing bin file: Out of memory while reading the delivery folder \""
                        + QDir::toNativeSeparators(delivery).toStdString() + "\"\n");
    // An empty output folder shows that running out of memory during the scan stops the run before
    // anything is written.
    EXPECT_EQ(folder_entries(dir.filePath(QStringLiteral("out"))), QStringList{}) << "nothing written";
}

} // namespace
