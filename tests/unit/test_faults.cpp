// Faults around the files Kestrin writes: an export or a preferences save
// that fails part-way (a full disk) over the file before it, and a
// preferences file that goes bad between a load and a save. Nothing the user
// had may be lost, and nothing may crash.

#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/injected_write_calls.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/row_name.h"

#include "common/error.h"
#include "files/edl_writer.h"
#include "prefs/preferences_manager.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

using namespace kestrin;
using kestrin::test::InjectedWriteCalls;
using kestrin::test::failure_of;
using kestrin::test::FileSizeLimit;
using kestrin::test::folder_entries;
using kestrin::test::read_bytes;
using kestrin::test::write_bytes;

namespace {

using kestrin::test::PrintTo;

EdlDocument cut_of(int events)
{
    EdlDocument document;
    document.title = QStringLiteral("REEL 1 LOCK");
    for (int i = 1; i <= events; ++i) {
        const QString name = QStringLiteral("SH%1_COMP_v001").arg(i, 4, 10, QLatin1Char('0'));
        document.events.push_back(EdlClip{QString::number(i), name, QStringLiteral("V"), QStringLiteral("C"),
                                          Timecode(u"00:00:10:00"), Timecode(u"00:00:15:00"),
                                          Timecode(u"01:00:00:00"), Timecode(u"01:00:05:00"), name});
    }
    return document;
}

constexpr ExportOptions KEEP_ALL{true, false};

// ---- The export ---------------------------------------------------------------

TEST(WriteFaults, WriteFailingPartWayKeepsThePreviousExportByteForByte)
{
    // The limit lets the first bytes reach the disk, then fails the write.
    const struct {
        const char* name;
        int events;
        rlim_t limit;
    } cases[] = {
        // A small export and a large one: the limit is crossed near the
        // start, and after a good part of the file reached the disk.
        {"small export", 1, 64},
        {"large export", 400, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cut_matched.edl"));
        const QByteArray previous = render_updated_edl(cut_of(3), MatchTables{}, KEEP_ALL);
        write_bytes(path, previous);
        const EdlDocument cut = cut_of(c.events);
        ASSERT_GT(render_updated_edl(cut, MatchTables{}, KEEP_ALL).size(), qsizetype(c.limit));

        std::optional<QString> failure;
        {
            FileSizeLimit full_disk(c.limit);
            ASSERT_TRUE(full_disk.active());
            failure = failure_of([&] { generate_updated_edl(path, cut, MatchTables{}, KEEP_ALL); });
        }

        ASSERT_TRUE(failure.has_value()) << "the write past the limit reported success";
        EXPECT_EQ(*failure, QStringLiteral("Cannot write \"%1\": File too large").arg(QDir::toNativeSeparators(path)));
        EXPECT_EQ(read_bytes(path), previous);
        EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("cut_matched.edl")}) << "no partial file is left";
    }
}

TEST(WriteFaults, ExportWhoseSyncFailsIsAFailure)
{
    // A full disk or a quota that speaks only when the data is flushed: the
    // export fails with the system's reason and the previous file stays.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cut_matched.edl"));
    const QByteArray previous = render_updated_edl(cut_of(3), MatchTables{}, KEEP_ALL);
    write_bytes(path, previous);

    std::optional<QString> failure;
    {
        const InjectedWriteCalls full_disk(kestrin::test::calls_with_full_disk_on_sync());
        failure = failure_of([&] { generate_updated_edl(path, cut_of(5), MatchTables{}, KEEP_ALL); });
    }
    ASSERT_TRUE(failure.has_value()) << "the export was reported as done";
    EXPECT_EQ(*failure, QStringLiteral("Cannot write \"%1\": No space left on device").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(read_bytes(path), previous);
    EXPECT_EQ(folder_entries(dir.path()), QStringList{QStringLiteral("cut_matched.edl")});
}

// ---- The preferences file -----------------------------------------------------

const QByteArray USER_FILE = "{\n"
                             "  \"auto_prompt_secondary\": true,\n"
                             "  \"allow_downgrades\": false,\n"
                             "  \"window\": {\n"
                             "    \"x\": 10\n"
                             "  }\n"
                             "}";

/// What goes wrong with the file after the store loaded it, and how the
/// user puts it right again.
struct PreferencesFault {
    const char* name;
    bool needs_permissions; ///< root ignores permissions: skipped as root
    std::function<void(const PreferencesManager&)> break_file;
    std::function<void(const PreferencesManager&)> repair;
    bool content_survives; ///< the user's file is back after the repair
};

void _make_writable(const QString& path, bool folder)
{
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder)
        permissions |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, permissions);
}

const PreferencesFault PREFERENCES_FAULTS[] = {
    {"file_turned_into_a_folder", false,
     [](const PreferencesManager& store) {
         QFile::remove(store.prefs_file);
         QDir().mkpath(store.prefs_file + QStringLiteral("/inside"));
     },
     [](const PreferencesManager& store) { QDir(store.prefs_file).removeRecursively(); }, false},
    {"file_made_read_only", true,
     [](const PreferencesManager& store) {
         QFile::setPermissions(store.prefs_file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
     },
     [](const PreferencesManager& store) { _make_writable(store.prefs_file, false); }, true},
    {"folder_made_read_only", true,
     [](const PreferencesManager& store) {
         QFile::setPermissions(store.prefs_dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
     },
     [](const PreferencesManager& store) { _make_writable(store.prefs_dir, true); }, true},
    {"broken_json_written_by_another_program", false,
     [](const PreferencesManager& store) { write_bytes(store.prefs_file, R"({"allow_downgrades": tr)"); },
     [](const PreferencesManager& store) { write_bytes(store.prefs_file, USER_FILE); }, true},
};

class PreferencesFaults : public ::testing::TestWithParam<PreferencesFault> {};

TEST_P(PreferencesFaults, SaveAnswersFalseAndLeavesTheFileAsItWas)
{
    const PreferencesFault& fault = GetParam();
    if (fault.needs_permissions && geteuid() == 0)
        GTEST_SKIP() << "root reads and writes whatever the permissions say";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const PreferencesManager store(QStringLiteral("Kestrin"), base.path());
    write_bytes(store.prefs_file, USER_FILE);
    const Json loaded = store.load_preferences();
    ASSERT_EQ(loaded.at("auto_prompt_secondary"), true);

    fault.break_file(store);
    const bool was_folder = QFileInfo(store.prefs_file).isDir();
    const QByteArray broken = was_folder ? QByteArray() : read_bytes(store.prefs_file);
    Json change = Json::object();
    change["allow_downgrades"] = true;
    const bool saved = store.save_preferences(change);
    const Json loaded_meanwhile = store.load_preferences();
    const QByteArray after = was_folder ? QByteArray() : read_bytes(store.prefs_file);
    const bool still_folder = QFileInfo(store.prefs_file).isDir();
    const QStringList left = folder_entries(store.prefs_dir);
    fault.repair(store);

    EXPECT_FALSE(saved);
    EXPECT_EQ(still_folder, was_folder);
    EXPECT_EQ(after, broken) << "the file changed";
    EXPECT_EQ(left, QStringList{QStringLiteral("preferences.json")}) << "no temporary file is left";
    ASSERT_TRUE(loaded_meanwhile.contains("auto_prompt_secondary"));
    ASSERT_TRUE(loaded_meanwhile.contains("allow_downgrades"));

    // Once the file is put right, the next save goes through and keeps
    // what the user had.
    EXPECT_TRUE(store.save_preferences(change));
    const Json reloaded = store.load_preferences();
    EXPECT_EQ(reloaded.at("allow_downgrades"), true);
    if (fault.content_survives) {
        EXPECT_EQ(reloaded.at("auto_prompt_secondary"), true);
        EXPECT_EQ(reloaded.at("window").at("x"), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(BetweenLoadAndSave, PreferencesFaults, ::testing::ValuesIn(PREFERENCES_FAULTS),
                         kestrin::test::RowName());

/// The user's file in a store of its own, for a save to fail over.
class PreferencesWriteFault : public kestrin::test::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        write_bytes(store.prefs_file, USER_FILE);
    }

    const PreferencesManager store{QStringLiteral("Kestrin"), dir_.path()};
};

TEST_F(PreferencesWriteFault, SaveFailingPartWayAnswersFalseAndKeepsTheFile)
{
    Json change = Json::object();
    change["note"] = std::string(200, 'x'); // the save now writes more than the limit

    bool saved = true;
    QString reason;
    {
        FileSizeLimit full_disk(64);
        ASSERT_TRUE(full_disk.active());
        saved = store.save_preferences(change, &reason);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(reason.endsWith(QStringLiteral(": File too large"))) << reason.toStdString();
    EXPECT_EQ(read_bytes(store.prefs_file), USER_FILE);
    EXPECT_EQ(folder_entries(store.prefs_dir), QStringList{QStringLiteral("preferences.json")});
}

TEST_F(PreferencesWriteFault, SaveWhoseSyncFailsAnswersFalseWithTheReason)
{
    Json change = Json::object();
    change["allow_downgrades"] = true;

    QString reason;
    bool saved = true;
    {
        const InjectedWriteCalls full_disk(kestrin::test::calls_with_full_disk_on_sync());
        saved = store.save_preferences(change, &reason);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, QStringLiteral("Cannot write \"%1\": No space left on device")
                          .arg(QDir::toNativeSeparators(store.prefs_file)));
    EXPECT_EQ(read_bytes(store.prefs_file), USER_FILE);
    EXPECT_EQ(folder_entries(store.prefs_dir), QStringList{QStringLiteral("preferences.json")});
}

/// Brackets nested @p depth deep under one key, in one object.
QByteArray nested_file(int depth)
{
    return "{\"a\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

TEST(PreferencesNesting, AbsurdlyDeepFileIsUnreadableInsteadOfACrash)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const PreferencesManager store(QStringLiteral("Kestrin"), base.path());

    // Deep enough to overflow any stack if walked by recursion.
    const QByteArray deep = nested_file(1'000'000);
    write_bytes(store.prefs_file, deep);
    EXPECT_EQ(store.load_preferences(), store.defaults);
    Json change = Json::object();
    change["allow_downgrades"] = true;
    EXPECT_FALSE(store.save_preferences(change));
    EXPECT_EQ(read_bytes(store.prefs_file), deep);

    // Nesting any program would write still reads and survives a save.
    write_bytes(store.prefs_file, nested_file(100));
    EXPECT_TRUE(store.load_preferences().at("a").is_array());
    EXPECT_TRUE(store.save_preferences(change));
    EXPECT_TRUE(store.load_preferences().at("a").is_array());
}

} // namespace
