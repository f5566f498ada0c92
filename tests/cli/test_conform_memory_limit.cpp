// kestrin-conform reading a large bin under an address-space limit (ulimit
// -v), swept in small steps from the least that lets it start and conform a
// small bin to the least that lets it conform the large one. Memory then
// runs out at a different allocation in each run, wherever the bin's text
// and index happen to grow: every run must end in success, or in exit 1 with
// the one line that names the step and its file, and a failed run writes
// nothing. Never a signal: an abort inside a container that cannot pass the
// failure on is the fault this guards against.

#include "tests/support/file_bytes.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using kestrin::test::folder_entries;
using kestrin::test::write_bytes;

/// How one run ended.
struct LimitedRun {
    bool started = false;
    bool signalled = false; // killed by a signal (an abort is SIGABRT)
    int exit_code = -1;
    QByteArray err;
};

class ConformMemoryLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kestrin::test::UNDER_SANITIZER)
            GTEST_SKIP() << "a sanitizer reserves far more address space than the limits leave";
        ASSERT_TRUE(dir_.isValid());
        edl_ = dir_.filePath(QStringLiteral("cut.edl"));
        small_bin_ = dir_.filePath(QStringLiteral("small.txt"));
        large_bin_ = dir_.filePath(QStringLiteral("large.txt"));
        out_ = dir_.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));

        // Three events of shots that the bins hold in a newer version.
        QByteArray cut = "TITLE: MEMORY\nFCM: NON-DROP FRAME\n";
        for (int i = 1; i <= 3; ++i) {
            const QByteArray n = QByteArray::number(i);
            cut += "00" + n + "  R" + n + " V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                + "* FROM CLIP NAME: shot" + n.rightJustified(6, '0') + "_v001\n";
        }
        write_bytes(edl_, cut);
        write_bytes(small_bin_, _bin(3));
        write_bytes(large_bin_, _bin(100000));
    }

    /// A bin of @p rows clips, two versions of each shot, with a tape each.
    static QByteArray _bin(int rows)
    {
        QByteArray table = "Name\tTape\tStart\tEnd\n";
        for (int i = 0; i < rows; ++i) {
            const QByteArray shot = QByteArray::number(i / 2 + 1).rightJustified(6, '0');
            table += "shot" + shot + "_v00" + QByteArray::number(2 + i % 2) + "\tTAPE_" + shot
                + "\t00:00:00:00\t00:00:20:00\n";
        }
        return table;
    }

    /// Runs the conform of @p bin with the address space held to @p limit bytes.
    LimitedRun _run(const QString& bin, rlim_t limit)
    {
        QProcess process;
        process.setProgram(QStringLiteral(KESTRIN_CONFORM_PROGRAM));
        process.setArguments({QStringLiteral("--edl"), edl_, QStringLiteral("--bin"), bin,
                              QStringLiteral("--output-dir"), out_, QStringLiteral("--force")});
        process.setChildProcessModifier([limit] {
            const rlimit held{limit, limit};
            setrlimit(RLIMIT_AS, &held);
        });
        process.start();
        LimitedRun run;
        run.started = process.waitForStarted(60000);
        if (!run.started)
            return run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the run under " << (limit >> 20) << " MB did not finish";
            return run;
        }
        run.signalled = process.exitStatus() != QProcess::NormalExit;
        run.exit_code = process.exitCode();
        run.err = process.readAllStandardError();
        return run;
    }

    bool _succeeds(const QString& bin, rlim_t limit)
    {
        const LimitedRun run = _run(bin, limit);
        QFile::remove(QDir(out_).filePath(QStringLiteral("cut_matched.edl")));
        return run.started && !run.signalled && run.exit_code == 0;
    }

    /// The least limit, to within a MB, in (@p low, @p high] under which a
    /// conform of @p bin succeeds; @p high is one under which it does.
    rlim_t _least_limit(const QString& bin, rlim_t low, rlim_t high)
    {
        while (high - low > (rlim_t(1) << 20)) {
            const rlim_t middle = low + (high - low) / 2;
            if (_succeeds(bin, middle))
                high = middle;
            else
                low = middle;
        }
        return high;
    }

    QTemporaryDir dir_;
    QString edl_;
    QString small_bin_;
    QString large_bin_;
    QString out_;
};

TEST_F(ConformMemoryLimit, EveryRunEndsInSuccessOrInTheMessageOfTheStepThatRanOut)
{
    const rlim_t generous = rlim_t(8) << 30;
    ASSERT_TRUE(_succeeds(large_bin_, generous)) << "the large bin does not conform even under 8 GB";
    // From here on the program starts and reads a small bin; the large one
    // needs more, up to its own least.
    const rlim_t start = _least_limit(small_bin_, rlim_t(1) << 20, generous);
    const rlim_t enough = _least_limit(large_bin_, start, generous);
    ASSERT_GT(enough - start, rlim_t(8) << 20) << "the large bin takes too little memory to sweep";

    // The messages of the steps that can run out of memory here.
    const auto shown = [](const QString& path) { return QDir::toNativeSeparators(path).toStdString(); };
    const std::string bin_ran_out = "Error parsing bin file: Cannot read \"" + shown(large_bin_)
        + "\": the file is too large to read (out of memory)\n";
    const std::string matching_ran_out
        = "Out of memory while matching \"" + shown(edl_) + "\" with \"" + shown(large_bin_) + "\"\n";
    const std::string writing_ran_out = "Error generating EDL: Out of memory while writing \""
        + shown(QDir(out_).filePath(QStringLiteral("cut_matched.edl"))) + "\"\n";

    constexpr int STEPS = 48;
    int bin_failures = 0;
    int successes = 0;
    for (int step = 0; step <= STEPS; ++step) {
        const rlim_t limit = start + (enough - start) * rlim_t(step) / rlim_t(STEPS);
        SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " KB");
        const LimitedRun run = _run(large_bin_, limit);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.signalled) << "killed by a signal: " << run.err.toStdString();
        const QStringList written = folder_entries(out_);
        if (run.exit_code == 0) {
            EXPECT_EQ(written, QStringList{QStringLiteral("cut_matched.edl")});
            QFile::remove(QDir(out_).filePath(QStringLiteral("cut_matched.edl")));
            ++successes;
            continue;
        }
        EXPECT_EQ(run.exit_code, 1) << run.err.toStdString();
        const std::string message = run.err.toStdString();
        EXPECT_TRUE(message == bin_ran_out || message == matching_ran_out || message == writing_ran_out)
            << message;
        EXPECT_TRUE(written.isEmpty()) << "a failed run wrote " << written.join(u' ').toStdString();
        bin_failures += message == bin_ran_out ? 1 : 0;
    }
    // The sweep crossed the bin's reading, and its last limit is enough.
    EXPECT_GT(bin_failures, STEPS / 2);
    EXPECT_GE(successes, 1);
}

} // namespace
