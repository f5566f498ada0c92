// The recent-files list on disk: what stands at its path when the window
// starts (a named pipe, a device, a huge or damaged file, a link to a file of
// the user's) and what is on disk afterwards, and names that are not UTF-8.

#include "state/recent_files.h"

#include "common/native_path.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

using namespace kestrin;
using test::folder_entries;
using test::read_bytes;
using test::write_bytes;

namespace {

using Json = nlohmann::ordered_json;

/// What stands at @p path, the link itself when it is one; 0 when nothing.
mode_t type_of(const QString& path)
{
    // lstat reports a link as S_IFLNK instead of following it, and masking with S_IFMT drops the
    // permission bits, so the result compares directly with S_IFREG, S_IFIFO and the like.
    struct stat status {};
    return ::lstat(native_path(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// The target bytes are stored as given, so a relative target such as "../mine.json" resolves from
// the link's own folder; fails when something already stands at @p at.
bool make_link(const QByteArray& target, const QString& at)
{
    return ::symlink(target.constData(), native_path(at).constData()) == 0;
}

// The list lives in the "state" folder and the user's file one level up; the "../mine.json" link
// case relies on their being siblings.
class RecentFilesTest : public test::TemporaryFolderTest {
protected:
    QString folder() const { return path(QStringLiteral("state")); }
    QString list() const { return folder() + QStringLiteral("/recent.json"); }
    // The damaged list's first set-aside name; later ones add "-2", "-3" and so on, as
    // AListSetAsideEarlierIsNeverOverwritten expects.
    QString aside(const char* suffix = "") const
    {
        return list() + QStringLiteral(".damaged") + QString::fromLatin1(suffix);
    }
    /// A file of the user's, outside the state folder.
    QString user_file() const { return path(QStringLiteral("mine.json")); }

    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        // Every RecentFiles here is given this folder, so it must exist before a test body runs;
        // ASSERT stops the test when it cannot be made.
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
};

const QByteArray OLD_LIST = R"({
  "recent": [
    {"kind": "edl", "path": "/cuts/reel1.edl"},
    {"kind": "later_kind", "path": "/cuts/reel1.xml"},
    {"kind": "bin", "path": "/bins/caf\ufffd.txt"}
  ],
  "folders": {"edl": "/cuts"}
})";

} // namespace

TEST_F(RecentFilesTest, AnOlderListLoadsAndANameThatIsNotUtf8ComesBackAsItsBytes)
{
    write_bytes(list(), OLD_LIST);
    RecentFiles recent(folder());
    EXPECT_EQ(recent.notice(), QString());
    // The two known kinds, in file order; the "later_kind" entry between them is dropped.
    const std::vector<RecentFile> old{{RecentKind::edl, QStringLiteral("/cuts/reel1.edl")},
                                      {RecentKind::bin, QStringLiteral("/bins/caf\ufffd.txt")}};
    EXPECT_EQ(recent.entries(), old) << "a kind this version does not know is passed over";
    EXPECT_EQ(recent.last_folder(RecentKind::edl), QStringLiteral("/cuts"));

    // The folder part is encoded as usual, but the file name adds the lone bytes E9 and FF, which
    // are not valid UTF-8, so only the native round trip can carry them.
    const QByteArray native = QFile::encodeName(path(QStringLiteral("d\xE9p\xF4t"))) + "/caf\xE9 \xFF.edl";
    const QString name = path_from_native(native);
    recent.add(RecentKind::edl, name);

    const RecentFiles again(folder());
    ASSERT_FALSE(again.entries().empty());
    // The stored name must convert back to exactly the bytes added, not to a replacement-character
    // text.
    EXPECT_EQ(native_path(again.entries().front().path), native);
    // Adding a file also sets the kind's last folder: the native path cut at its last '/'.
    EXPECT_EQ(native_path(again.last_folder(RecentKind::edl)), native.left(native.lastIndexOf('/')));
    // The new entry goes first; the older entries follow as they were loaded.
    EXPECT_EQ(std::vector(again.entries().begin() + 1, again.entries().end()), old);

    // What an older Kestrin reads: a name with U+FFFD for each stray byte.
    const Json stored = Json::parse(read_bytes(list()).toStdString());
    EXPECT_EQ(QString::fromStdString(stored["recent"][0]["path"].get<std::string>()),
              QString::fromUtf8(native)) << stored.dump();
    // Entry 1 is the old "/cuts/reel1.edl", pure UTF-8, so it carries no byte copy.
    EXPECT_FALSE(stored["recent"][1].contains("path_bytes")) << "a UTF-8 name is stored once";
}

TEST_F(RecentFilesTest, ThePairLastConformedIsKeptUntilOneOfItsFilesLeavesTheList)
{
    write_bytes(list(), OLD_LIST);
    RecentFiles recent(folder());
    EXPECT_FALSE(recent.pair().has_value()) << "an older list has none";

    // The bin name holds byte FF, so the pair must keep non-UTF-8 names as entries do.
    const QString bin = path_from_native(QFile::encodeName(path(QStringLiteral("deliveries"))) + "/04\xFF" "12");
    const RecentPair pair{QStringLiteral("/cuts/reel1.edl"), RecentKind::delivery_folder, bin};
    // set_pair writes at once: the next load reads the pair back without any other call.
    recent.set_pair(pair);
    RecentFiles again(folder());
    EXPECT_EQ(again.pair(), pair);
    EXPECT_EQ(again.entries(), recent.entries()) << "the list around it as it was";
    const Json stored = Json::parse(read_bytes(list()).toStdString());
    EXPECT_EQ(stored["pair"]["bin_kind"], "delivery_folder") << stored.dump();

    // Removing either file of the pair drops the pair from what is stored, as a fresh load shows.
    again.remove(bin);
    EXPECT_FALSE(RecentFiles(folder()).pair().has_value());
    again.set_pair(pair);
    // clear drops a pair just set.
    again.clear();
    EXPECT_FALSE(RecentFiles(folder()).pair().has_value());

    // A bin of a kind a later Kestrin added is passed over, as its entries are.
    write_bytes(list(), R"({"pair": {"edl": "/cuts/a.edl", "bin_kind": "later_kind", "bin": "/b"}})");
    const RecentFiles later(folder());
    EXPECT_EQ(later.notice(), QString());
    EXPECT_FALSE(later.pair().has_value());
}

TEST_F(RecentFilesTest, WhatIsNoListIsSetAsideOrLeftAlone)
{
    const QByteArray user = "{\"mine\": true}\n";
    const struct {
        const char* name;
        std::function<bool(const QString& at)> make;
        mode_t left_at_path; ///< what stands at the list's path after the start
        bool set_aside;      ///< what stood there is now recent.json.damaged
        const char* words;   ///< what the notice says besides the path
    } cases[] = {
        {"named pipe", [](const QString& at) { return test::make_fifo(at); }, S_IFIFO, false, "is a named pipe"},
        {"link to /dev/zero", [](const QString& at) { return make_link("/dev/zero", at); }, S_IFLNK, false,
         "is a device"},
        {"folder", [](const QString& at) { return QDir().mkpath(at); }, S_IFDIR, false, "is a folder"},
        // Sparse: 455 MB that take no room.
        {"huge file", [](const QString& at) { return QFile(at).open(QIODevice::WriteOnly) && QFile::resize(at, 455 << 20); },
         0, true, "is larger than 1 MiB"},
        {"broken JSON", [](const QString& at) { write_bytes(at, "{\"recent\": [{\"kind\": \"edl\","); return true; }, 0,
         true, "is not valid JSON"},
        {"empty file", [](const QString& at) { write_bytes(at, ""); return true; }, 0, true, "is not valid JSON"},
        {"NUL byte", [](const QString& at) { write_bytes(at, QByteArray("{}\0{", 4)); return true; }, 0, true,
         "is not valid JSON"},
        {"top-level array", [](const QString& at) { write_bytes(at, "[]"); return true; }, 0, true,
         "does not hold a list of recent files"},
        {"entry without a path", [](const QString& at) { write_bytes(at, R"({"recent": [{"kind": "edl"}]})"); return true; },
         0, true, "does not hold a list of recent files"},
        {"bytes that are not base64",
         [](const QString& at) { write_bytes(at, R"({"recent": [{"kind": "edl", "path": "a", "path_bytes": "*"}]})"); return true; },
         0, true, "does not hold a list of recent files"},
        {"folders as a list", [](const QString& at) { write_bytes(at, R"({"folders": ["/cuts"]})"); return true; }, 0, true,
         "does not hold a list of recent files"},
        {"pair without its bin",
         [](const QString& at) { write_bytes(at, R"({"pair": {"bin_kind": "bin", "edl": "/cuts/a.edl"}})"); return true; },
         0, true, "does not hold a list of recent files"},
        {"link to a file of the user's that is no list",
         [&](const QString& at) { write_bytes(user_file(), user + "]"); return make_link("../mine.json", at); }, 0, true,
         "is not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty state folder and no user file, so one case's leftovers
        // cannot pass for the next one's result.
        QDir(folder()).removeRecursively();
        QFile::remove(user_file());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(c.make(list()));
        const mode_t before = type_of(list());
        // Bytes are read only from a regular file; reading a pipe or a device here could block or
        // never end.
        const QByteArray bytes = before == S_IFREG ? read_bytes(list()) : QByteArray();
        // Only a link has a target to compare after the start.
        const QString pointed = before == S_IFLNK ? QFile::symLinkTarget(list()) : QString();
        const QByteArray users = QFileInfo::exists(user_file()) ? read_bytes(user_file()) : QByteArray();

        // In a child, so that a start that blocks or reads for ever fails
        // here instead of hanging: 1 the list is not empty, 2 the notice does
        // not name the file or say what it found, 3 an import went wrong.
        const QString expected = QString::fromLatin1(c.words);
        // A child whose start hangs is cut off after 30 seconds instead of hanging the whole test
        // run.
        const std::optional<int> code = test::exit_code_of_child(
            [&] {
                RecentFiles recent(folder());
                if (!recent.entries().empty())
                    return 1;
                // The notice must name the list by its native path and say what stood there.
                if (!recent.notice().contains(QDir::toNativeSeparators(list())) || !recent.notice().contains(expected))
                    return 2;
                // After a failed start, adding must still work and leave exactly one entry.
                recent.add(RecentKind::edl, QStringLiteral("/cuts/next.edl"));
                return recent.entries().size() == 1 ? 0 : 3;
            },
            std::chrono::seconds(30));
        // An empty result is reported as a start that blocked.
        ASSERT_TRUE(code.has_value()) << "the start blocked";
        EXPECT_EQ(*code, 0);

        if (c.set_aside) {
            // The file type is unchanged, so a link is moved as a link rather than copied through.
            EXPECT_EQ(type_of(aside()), before) << "what stood there was set aside as it was";
            if (before == S_IFREG) {
                EXPECT_EQ(read_bytes(aside()), bytes);
            } else {
                EXPECT_EQ(QFile::symLinkTarget(aside()), pointed);
            }
            // The import after the start wrote a new list beside it.
            ASSERT_EQ(type_of(list()), mode_t(S_IFREG));
            EXPECT_TRUE(read_bytes(list()).contains("/cuts/next.edl"));
        } else {
            // The add in the child did not replace a pipe, folder or device link.
            EXPECT_EQ(type_of(list()), c.left_at_path) << "left alone";
            // No copy or temporary file is left beside it.
            EXPECT_EQ(folder_entries(folder()), QStringList{QStringLiteral("recent.json")}) << "nothing set aside";
            if (before == S_IFLNK) {
                EXPECT_EQ(QFile::symLinkTarget(list()), pointed);
            }
        }
        // Checked only when the case made a user file; its bytes must match even when a link to it
        // was set aside.
        if (!users.isEmpty()) {
            EXPECT_EQ(read_bytes(user_file()), users) << "the user's file is untouched";
        }
    }
}

TEST_F(RecentFilesTest, AListSetAsideEarlierIsNeverOverwritten)
{
    // Two earlier set-aside lists already hold the first two names, so the third takes "-3".
    write_bytes(aside(), "first");
    write_bytes(aside("-2"), "second");
    write_bytes(list(), "third");
    const RecentFiles recent(folder());
    EXPECT_TRUE(recent.notice().contains(QStringLiteral("\"recent.json.damaged-3\""))) << recent.notice().toStdString();
    EXPECT_EQ(read_bytes(aside()), "first");
    EXPECT_EQ(read_bytes(aside("-2")), "second");
    EXPECT_EQ(read_bytes(aside("-3")), "third");
    // After being set aside the list is gone, since nothing was added to write a new one.
    EXPECT_FALSE(QFileInfo::exists(list()));
}

TEST_F(RecentFilesTest, ADamagedListThatCannotBeSetAsideIsNotOverwritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may rename in a read-only folder";
    write_bytes(list(), "{damaged");
    // A read-only folder makes the rename that sets the list aside fail.
    ASSERT_EQ(::chmod(native_path(folder()).constData(), 0500), 0);
    RecentFiles recent(folder());
    // The add takes place while the folder is still read-only.
    recent.add(RecentKind::bin, QStringLiteral("/bins/bin.txt"));
    ::chmod(native_path(folder()).constData(), 0700);

    EXPECT_TRUE(recent.notice().contains(QStringLiteral("could not be set aside"))) << recent.notice().toStdString();
    // The added entry stays in memory though nothing could be written.
    EXPECT_EQ(recent.entries().size(), 1u) << "kept for this run";
    EXPECT_EQ(read_bytes(list()), "{damaged");
    // No set-aside copy or new file was made.
    EXPECT_EQ(folder_entries(folder()), QStringList{QStringLiteral("recent.json")});
}

TEST_F(RecentFilesTest, ALinkAtThePathIsReplacedAndNeverWrittenThrough)
{
    const QByteArray users = R"({"recent": [{"kind": "bin", "path": "/bins/bin.txt"}], "folders": {}})";
    const struct {
        const char* name;
        bool user_file_there;
        std::vector<RecentFile> read; ///< what the start reads through the link
    } cases[] = {
        {"link to a list of the user's", true, {{RecentKind::bin, QStringLiteral("/bins/bin.txt")}}},
        {"link that leads nowhere", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(list());
        QFile::remove(user_file());
        if (c.user_file_there)
            write_bytes(user_file(), users);
        // An absolute target; in the second case no file stands there.
        ASSERT_TRUE(make_link(native_path(user_file()), list()));

        RecentFiles recent(folder());
        // Reading through a link, even one that leads nowhere, gives no notice; a dangling link
        // reads as an empty list.
        EXPECT_EQ(recent.notice(), QString());
        EXPECT_EQ(recent.entries(), c.read);
        recent.add(RecentKind::edl, QStringLiteral("/cuts/cut.edl"));

        // The add replaced the link with a regular file instead of writing to where it led.
        EXPECT_EQ(type_of(list()), mode_t(S_IFREG)) << "the list took the link's place";
        EXPECT_TRUE(read_bytes(list()).contains("/cuts/cut.edl"));
        if (c.user_file_there) {
            EXPECT_EQ(read_bytes(user_file()), users) << "byte for byte as it was";
        } else {
            EXPECT_FALSE(QFileInfo::exists(user_file())) << "nothing made where the link led";
        }
        // A fresh load reads back what the add wrote.
        EXPECT_EQ(RecentFiles(folder()).entries(), recent.entries());
    }
}
