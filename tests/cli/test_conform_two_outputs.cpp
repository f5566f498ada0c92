// kestrin-conform writing the EDL and its change list in one run: the two
// are never one file, and a failure writing either leaves neither. The
// command runs in this process (run_conform), so that a step of a write can
// be made to fail (AtomicWriteCalls); what is on the disk afterwards is
// compared entry by entry with what was there before.

#include "cli/conform_command.h"
#include "common/atomic_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/injected_write_calls.h"
#include "tests/support/qt_printers.h"
#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

using kestrin::test::PrintTo;

using namespace kestrin;
using test::InjectedWriteCalls;
using test::read_bytes;
using test::write_bytes;

const QString FIXTURES = QStringLiteral(KESTRIN_TEST_DATA_DIR "/cli");
const QByteArray PREVIOUS_EDL = "TITLE: PREVIOUS EXPORT\n";
const QByteArray PREVIOUS_LIST = "previous list\r\n";

struct CommandRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

CommandRun run_in_process(const QStringList& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = run_conform(arguments, out, err);
    return CommandRun{code, QByteArray::fromStdString(out.str()), QByteArray::fromStdString(err.str())};
}

/// Every entry of @p folder (hidden ones too, so a temporary file left
/// behind shows): a file by its bytes, a link by its text, a folder as such.
std::map<QString, QByteArray> entries_of(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    for (const QString& name : test::folder_entries(folder)) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (info.isSymLink()) {
            char text[4096] = {};
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text - 1);
            entries[name] = "link to " + QByteArray(text, int(length));
        } else if (info.isDir()) {
            entries[name] = "folder";
        } else {
            entries[name] = read_bytes(path);
        }
    }
    return entries;
}

// ---- Failures made to happen -----------------------------------------------------

int calls_so_far = 0;

/// The @p N th flush of a new file's data finds the disk full: the EDL's
/// is the first, the change list's the second.
template <int N>
int sync_fails_at(int fd)
{
    if (++calls_so_far == N) {
        errno = ENOSPC;
        return -1;
    }
    return system_write_calls().fdatasync(fd);
}

/// The @p N th rename fails: the EDL takes its name first.
template <int N>
int rename_fails_at(int from_folder, const char* from, int to_folder, const char* to, bool exclusive)
{
    if (++calls_so_far == N) {
        errno = EIO;
        return -1;
    }
    return system_write_calls().renameat(from_folder, from, to_folder, to, exclusive);
}

AtomicWriteCalls list_sync_fails()
{
    AtomicWriteCalls calls = system_write_calls();
    calls.fdatasync = sync_fails_at<2>;
    return calls;
}

AtomicWriteCalls edl_sync_fails()
{
    AtomicWriteCalls calls = system_write_calls();
    calls.fdatasync = sync_fails_at<1>;
    return calls;
}

AtomicWriteCalls list_rename_fails()
{
    AtomicWriteCalls calls = system_write_calls();
    calls.renameat = rename_fails_at<2>;
    return calls;
}

// ---- The cases -----------------------------------------------------------------------

/// What the run leaves changed on the disk.
enum class Afterwards {
    unchanged,           ///< every entry as before: inputs, previous outputs, links
    edl_alone_written,   ///< the EDL in place; the list as before
    list_through_link,   ///< the list written through its link, where the EDL would stand
};

struct TwoOutputs {
    const char* name;
    /// Puts what the case needs beside the inputs, in @p dir.
    void (*setup)(const QDir& dir);
    /// The arguments after --edl and --bin; "DIR" stands for the folder.
    QStringList arguments;
    AtomicWriteCalls (*calls)(); ///< null: the system's own
    int exit_code;
    /// The one line on standard error; "DIR" stands for the folder.
    QString message;
    Afterwards afterwards;
};

void symlink_in(const QDir& dir, const char* text, const char* name)
{
    ASSERT_EQ(::symlink(text, QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData()), 0) << name;
}

const QString SAME_FILE = QStringLiteral(
    "Cannot write the change list \"%1\": it is the same file as the updated EDL \"DIR/cut_matched.edl\"\n");

const TwoOutputs CASES[] = {
    {"list_is_a_link_to_the_edl_not_yet_written",
     [](const QDir& dir) { symlink_in(dir, "cut_matched.edl", "list.csv"); },
     {"--change-list", "DIR/list.csv", "--force"}, nullptr, 1, SAME_FILE.arg("DIR/list.csv"), Afterwards::unchanged},
    {"list_is_a_link_to_the_previous_edl",
     [](const QDir& dir) {
         write_bytes(dir.filePath("cut_matched.edl"), PREVIOUS_EDL);
         symlink_in(dir, "cut_matched.edl", "list.csv");
     },
     {"--change-list", "DIR/list.csv", "--force"}, nullptr, 1, SAME_FILE.arg("DIR/list.csv"), Afterwards::unchanged},
    {"list_is_a_hard_link_to_the_previous_edl",
     [](const QDir& dir) {
         write_bytes(dir.filePath("cut_matched.edl"), PREVIOUS_EDL);
         ASSERT_EQ(::link(QFile::encodeName(dir.filePath("cut_matched.edl")).constData(),
                          QFile::encodeName(dir.filePath("list.csv")).constData()),
                   0);
     },
     {"--change-list", "DIR/list.csv", "--force"}, nullptr, 1, SAME_FILE.arg("DIR/list.csv"), Afterwards::unchanged},
    {"list_reaches_the_edl_by_another_spelling",
     [](const QDir& dir) {
         ASSERT_TRUE(dir.mkdir("x"));
         symlink_in(dir, "./x/../cut_matched.edl", "list.csv");
     },
     {"--change-list", "DIR/./x/../list.csv", "--force"}, nullptr, 1, SAME_FILE.arg("DIR/./x/../list.csv"),
     Afterwards::unchanged},
    // The EDL goes to standard output: the list is the one file written.
    {"to_stdout_the_list_may_stand_where_the_edl_would",
     [](const QDir& dir) { symlink_in(dir, "cut_matched.edl", "list.csv"); },
     {"--stdout", "--change-list", "DIR/list.csv", "--force"}, nullptr, 0, "", Afterwards::list_through_link},
    {"the_list_fails_after_the_edl_is_written_in_full", nullptr, {"--change-list", "DIR/list.csv"},
     list_sync_fails, 1,
     "Error writing the change list: Cannot write \"DIR/list.csv\": No space left on device\n",
     Afterwards::unchanged},
    {"the_list_fails_and_both_previous_outputs_stay",
     [](const QDir& dir) {
         write_bytes(dir.filePath("cut_matched.edl"), PREVIOUS_EDL);
         write_bytes(dir.filePath("list.csv"), PREVIOUS_LIST);
     },
     {"--change-list", "DIR/list.csv", "--force"}, list_sync_fails, 1,
     "Error writing the change list: Cannot write \"DIR/list.csv\": No space left on device\n",
     Afterwards::unchanged},
    {"the_edl_fails_and_the_list_is_not_written", nullptr, {"--change-list", "DIR/list.csv"}, edl_sync_fails, 1,
     "Error generating EDL: Cannot write \"DIR/cut_matched.edl\": No space left on device\n", Afterwards::unchanged},
    {"the_second_rename_fails_and_says_the_edl_was_written",
     [](const QDir& dir) { write_bytes(dir.filePath("list.csv"), PREVIOUS_LIST); },
     {"--change-list", "DIR/list.csv", "--force"}, list_rename_fails, 1,
     "Error writing the change list: Cannot write \"DIR/list.csv\": Input/output error "
     "(the updated EDL \"DIR/cut_matched.edl\" was written)\n",
     Afterwards::edl_alone_written},
};

class ConformTwoOutputs : public ::testing::TestWithParam<TwoOutputs> {};

TEST_P(ConformTwoOutputs, NeverOneFileAndNeverHalfDone)
{
    const TwoOutputs& c = GetParam();
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    for (const char* name : {"cut.edl", "bin.txt"})
        ASSERT_TRUE(QFile::copy(QDir(FIXTURES).filePath(name), dir.filePath(name))) << name;
    const QStringList inputs{"--edl", dir.filePath("cut.edl"), "--bin", dir.filePath("bin.txt")};

    // What the outputs hold when written, from runs that leave the folder as it was.
    const CommandRun rendered = run_in_process(inputs + QStringList{"--stdout"});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err.toStdString();
    QTemporaryDir elsewhere;
    const CommandRun listed = run_in_process(inputs + QStringList{"--change-list", elsewhere.filePath("list.csv"), "--no-edl"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err.toStdString();
    const QByteArray list_bytes = read_bytes(elsewhere.filePath("list.csv"));

    if (c.setup != nullptr)
        c.setup(dir);
    const std::map<QString, QByteArray> before = entries_of(dir.path());

    QStringList arguments = inputs;
    for (const QString& argument : c.arguments)
        arguments << QString(argument).replace(QStringLiteral("DIR"), dir.path());
    CommandRun result;
    {
        calls_so_far = 0;
        std::optional<InjectedWriteCalls> injected;
        if (c.calls != nullptr)
            injected.emplace(c.calls());
        result = run_in_process(arguments);
    }

    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(QString::fromUtf8(result.err), QString(c.message).replace(QStringLiteral("DIR"), dir.path()));
    if (c.exit_code != 0) {
        EXPECT_EQ(result.out, "") << "a path printed for a run that failed";
    }

    std::map<QString, QByteArray> expected = before;
    switch (c.afterwards) {
    case Afterwards::unchanged: break;
    case Afterwards::edl_alone_written: expected["cut_matched.edl"] = rendered.out; break;
    case Afterwards::list_through_link:
        expected["cut_matched.edl"] = list_bytes;
        EXPECT_EQ(result.out, rendered.out);
        break;
    }
    EXPECT_EQ(entries_of(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConformTwoOutputs, ::testing::ValuesIn(CASES), kestrin::test::RowName());

} // namespace
