/*
 * Tests pinning down how PreferencesManager reads, fills in and writes a JSON preferences file
 * under a base folder. Each fixture test builds a store in a temporary folder with make_store,
 * writes raw bytes with write_bytes, calls load_preferences, save_preferences, get_preference or
 * set_preference, and then compares the file's exact bytes with read_bytes. The checks cover the
 * saved layout: two-space indent, file key order kept, new keys appended and number text kept.
 * They also check that an unreadable or non-regular file yields the defaults and is left as it
 * was, and that the loads checked here write only when the file is missing. The free functions
 * preference_truth, serialize_preferences and platform_preferences_base are tested directly at the
 * end.
 */
#include "prefs/preferences_manager.h"

#include "common/error.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_bytes.h"
#include "tests/support/special_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

using namespace kestrin;
using test::read_bytes;
using test::write_bytes;

namespace {

// The exact bytes a first load writes: the two known keys in default order, two-space indent and
// no trailing newline. Several tests compare against it to prove that nothing else was written.
const QByteArray DEFAULT_FILE = "{\n"
                                "  \"auto_prompt_secondary\": false,\n"
                                "  \"allow_downgrades\": false\n"
                                "}";

// A store in a fresh temporary base folder, so no test touches a home.
class PreferencesTest : public test::TemporaryFolderTest {
protected:
    // Every store here uses the same app name, so its folder is base() plus that name, with the
    // file inside it, as the constructor test checks.
    PreferencesManager make_store() const { return PreferencesManager(QStringLiteral("Kestrin"), base()); }

    /// The folder that stands for the platform's preferences folder.
    QString base() const { return dir_.path(); }
};

} // namespace

TEST_F(PreferencesTest, ConstructorCreatesTheFolderButNotTheFile)
{
    // Two missing levels under the base show that the constructor creates the whole path, not just
    // the last folder.
    const PreferencesManager store(QStringLiteral("Kestrin"), base() + QStringLiteral("/a/b"));
    EXPECT_EQ(store.app_name, QStringLiteral("Kestrin"));
    // prefs_dir is the base joined with the app name, and prefs_file is preferences.json inside
    // it.
    EXPECT_EQ(store.prefs_dir, base() + QStringLiteral("/a/b/Kestrin"));
    EXPECT_EQ(store.prefs_file, store.prefs_dir + QStringLiteral("/preferences.json"));
    EXPECT_TRUE(QFileInfo(store.prefs_dir).isDir());
    // Constructing only makes the folder; the file appears on the first load or save.
    EXPECT_FALSE(QFileInfo::exists(store.prefs_file));
    // The keys dump in the order given rather than alphabetically (allow_downgrades would sort
    // first), and that order is the one that seeds new files.
    EXPECT_EQ(store.defaults.dump(), R"({"auto_prompt_secondary":false,"allow_downgrades":false})");
    // A folder that already exists is no error.
    EXPECT_NO_THROW(PreferencesManager(QStringLiteral("Kestrin"), base() + QStringLiteral("/a/b")));
}

TEST_F(PreferencesTest, FirstLoadWritesTheFourLineDefaultFile)
{
    const PreferencesManager store = make_store();
    // With no file present, the load returns the defaults and also writes them out, so the file
    // exists afterwards.
    const Json loaded = store.load_preferences();
    EXPECT_EQ(loaded.dump(), R"({"auto_prompt_secondary":false,"allow_downgrades":false})");
    EXPECT_EQ(read_bytes(store.prefs_file), DEFAULT_FILE);
}

TEST_F(PreferencesTest, PartialFileFillsTheMissingKeyAndIsNotRewritten)
{
    const PreferencesManager store = make_store();
    const QByteArray original = R"({"allow_downgrades":true})";
    // Only allow_downgrades is stored, so the load must supply auto_prompt_secondary from the
    // defaults.
    write_bytes(store.prefs_file, original);

    // In the merged result the default keys come first in default order, and the stored true
    // overrides the default false.
    EXPECT_EQ(store.load_preferences().dump(), R"({"auto_prompt_secondary":false,"allow_downgrades":true})");
    // Filling the missing key happens only in the returned value; the file's bytes stay as
    // written.
    EXPECT_EQ(read_bytes(store.prefs_file), original);
}

TEST_F(PreferencesTest, OtherKeysSurviveASaveInTheirPlace)
{
    const PreferencesManager store = make_store();
    // Nested arrays, empty containers, null and a non-integral number cover each JSON shape the
    // save must carry through unchanged.
    write_bytes(store.prefs_file,
                R"({"window": {"size": [640, 480], "tags": {}, "list": [], "deep": [[1], {"x": null}]},)"
                R"( "allow_downgrades": false, "ratio": 2.5})");

    const Json loaded = store.load_preferences();
    // In the loaded value the known keys lead, followed by the unknown keys in file order.
    EXPECT_EQ(loaded.dump(), R"({"auto_prompt_secondary":false,"allow_downgrades":false,)"
                             R"("window":{"size":[640,480],"tags":{},"list":[],"deep":[[1],{"x":null}]},)"
                             R"("ratio":2.5})");

    Json changes = Json::object();
    changes["auto_prompt_secondary"] = true;
    changes["allow_downgrades"] = true;
    ASSERT_TRUE(store.save_preferences(changes));

    // The saved file keeps the file's own order instead: window stays first, allow_downgrades is
    // updated where it stood, and auto_prompt_secondary, absent from the file, is appended at the
    // end.
    EXPECT_EQ(read_bytes(store.prefs_file), QByteArray("{\n"
                                                       "  \"window\": {\n"
                                                       "    \"size\": [\n"
                                                       "      640,\n"
                                                       "      480\n"
                                                       "    ],\n"
                                                       "    \"tags\": {},\n"
                                                       "    \"list\": [],\n"
                                                       "    \"deep\": [\n"
                                                       "      [\n"
                                                       "        1\n"
                                                       "      ],\n"
                                                       "      {\n"
                                                       "        \"x\": null\n"
                                                       "      }\n"
                                                       "    ]\n"
                                                       "  },\n"
                                                       "  \"allow_downgrades\": true,\n"
                                                       "  \"ratio\": 2.5,\n"
                                                       "  \"auto_prompt_secondary\": true\n"
                                                       "}"));
}

TEST_F(PreferencesTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten)
{
    // Each case is a file that cannot be taken as a JSON object: malformed text, a non-object
    // value, bad UTF-8, bytes after the value, or number forms outside JSON grammar.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"broken JSON", R"({"allow_downgrades": tru)"},
        {"empty file", ""},
        {"top-level array", "[1, 2]"},
        {"number", "42"},
        {"text", "\"allow_downgrades\""},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"invalid UTF-8", "{\"name\": \"caf\xe9\"}"},
        {"trailing garbage", R"({"allow_downgrades": true} x)"},
        // The whole file must be the one value: a NUL byte is no end of it.
        {"NUL then more", QByteArray(R"({"allow_downgrades": true})") + '\0' + R"({"x": 1})"},
        {"NUL at the end", QByteArray(R"({"allow_downgrades": true})") + '\0'},
        {"NUL inside a text", QByteArray(R"({"a": "x)") + '\0' + R"(y"})"},
        {"NUL alone", QByteArray(1, '\0')},
        // Numbers JSON does not have.
        {"leading zero", R"({"a": 01})"},
        {"no digit after the point", R"({"a": 1.})"},
        {"no digit before the point", R"({"a": .5})"},
        {"plus sign", R"({"a": +1})"},
        {"no exponent digits", R"({"a": 1e})"},
        {"minus alone", R"({"a": -})"},
        {"two minus signs", R"({"a": --1})"},
        {"two points", R"({"a": 1.5.2})"},
        {"hexadecimal", R"({"a": 0x1F})"},
        {"NaN", R"({"a": NaN})"},
        {"infinity", R"({"a": -Infinity})"},
    };
    const PreferencesManager store = make_store();
    Json changes = Json::object();
    changes["allow_downgrades"] = true;
    // One store is reused, and each case overwrites the file before its checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(store.prefs_file, c.bytes);
        // An unreadable file reads as the defaults, without an error.
        EXPECT_EQ(store.load_preferences(), store.defaults);
        // Saving and set_preference both return false rather than replacing content the load could
        // not parse.
        EXPECT_FALSE(store.save_preferences(changes));
        EXPECT_FALSE(store.set_preference("allow_downgrades", true));
        // The bytes after both refusals equal the case's bytes, so neither call wrote anything.
        EXPECT_EQ(read_bytes(store.prefs_file), c.bytes);
    }
}

TEST_F(PreferencesTest, NumbersKeepTheirTextThroughASave)
{
    // Each case gives the starting bytes, a change set and the exact bytes expected after saving.
    // In the third case the file's 1e400 under a known key is replaced by the change, while caller
    // numbers such as 0.1 and -3 take the library's usual formatting.
    const struct {
        const char* name;
        QByteArray file;
        Json change;
        QByteArray saved;
    } cases[] = {
        {"numbers a double or a 64-bit integer cannot hold exactly",
         R"({"big": 123456789012345678901234567890, "u64": 18446744073709551616, "i64": -9223372036854775809,)"
         R"( "tiny": 1e-400, "huge": 1e400, "one": 1.0, "exp": 1E5, "neg_zero": -0,)"
         R"( "list": [0.10, -0.0, 1e+2, 2.50E-3], "allow_downgrades": 7})",
         Json{{"allow_downgrades", true}},
         "{\n"
         "  \"big\": 123456789012345678901234567890,\n"
         "  \"u64\": 18446744073709551616,\n"
         "  \"i64\": -9223372036854775809,\n"
         "  \"tiny\": 1e-400,\n"
         "  \"huge\": 1e400,\n"
         "  \"one\": 1.0,\n"
         "  \"exp\": 1E5,\n"
         "  \"neg_zero\": -0,\n"
         "  \"list\": [\n"
         "    0.10,\n"
         "    -0.0,\n"
         "    1e+2,\n"
         "    2.50E-3\n"
         "  ],\n"
         "  \"allow_downgrades\": true\n"
         "}"},
        {"texts and keys that look like numbers or their stand-ins",
         R"({"kestrin-number-0": "kestrin-number-1", "n": 5, "quoted": "a\"kestrin-number-0", "m": [6, "7"]})",
         Json{{"allow_downgrades", true}, {"note", "kestrin-number-1-"}},
         "{\n"
         "  \"kestrin-number-0\": \"kestrin-number-1\",\n"
         "  \"n\": 5,\n"
         "  \"quoted\": \"a\\\"kestrin-number-0\",\n"
         "  \"m\": [\n"
         "    6,\n"
         "    \"7\"\n"
         "  ],\n"
         "  \"allow_downgrades\": true,\n"
         "  \"note\": \"kestrin-number-1-\"\n"
         "}"},
        {"a known key's number replaced, the caller's numbers written by the library",
         R"({"auto_prompt_secondary": 1e400, "zoom": 1.50})",
         Json{{"auto_prompt_secondary", false}, {"scale", 0.1}, {"count", -3}},
         "{\n"
         "  \"auto_prompt_secondary\": false,\n"
         "  \"zoom\": 1.50,\n"
         "  \"scale\": 0.1,\n"
         "  \"count\": -3\n"
         "}"},
    };
    const PreferencesManager store = make_store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(store.prefs_file, c.file);
        QString reason;
        // reason is filled when the save fails and is printed with the assertion.
        ASSERT_TRUE(store.save_preferences(c.change, &reason)) << reason.toStdString();
        EXPECT_EQ(read_bytes(store.prefs_file), c.saved);
        // A second save changes nothing: the numbers are read back as written.
        ASSERT_TRUE(store.save_preferences(Json::object()));
        EXPECT_EQ(read_bytes(store.prefs_file), c.saved);
    }
}

TEST_F(PreferencesTest, AnyValidNumberIsReadAndCountsByWhetherItIsZero)
{
    const struct {
        const char* number;
        bool on;
    } cases[] = {
        {"1e400", true},  {"-1e400", true}, {"1e-400", true}, {"-1E-400", true},
        {"123456789012345678901234567890", true}, {"-0", false}, {"0e400", false},
        {"0.000e-5", false}, {"-0.0", false}, {"2", true},
    };
    const PreferencesManager store = make_store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Every file also holds 1e999 under another key, so each case checks that out-of-range
        // numbers are read rather than rejected.
        const QByteArray file = QByteArray(R"({"other": 1e999, "allow_downgrades": )") + c.number + '}';
        write_bytes(store.prefs_file, file);
        const Json loaded = store.load_preferences();
        // Even 1e400 loads as a number instead of failing the parse.
        ASSERT_TRUE(loaded.at("allow_downgrades").is_number()) << loaded.dump();
        // Truth here goes by whether the written number is zero, not by its double value. 1e-400
        // is too small for a double yet counts as on, while -0, 0e400 and 0.000e-5 count as off.
        EXPECT_EQ(preference_truth(loaded.at("allow_downgrades")), c.on);
        // Converted to a double, the other key's 1e999 becomes infinity.
        EXPECT_TRUE(std::isinf(loaded.at("other").get<double>()));
        EXPECT_EQ(read_bytes(store.prefs_file), file) << "a load writes nothing";
    }
}

namespace {

// Returns the file-type bits of the entry itself, or 0 if lstat fails. Because lstat does not
// follow links, a symbolic link reports S_IFLNK rather than its target's type.
mode_t type_of(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

} // namespace

TEST_F(PreferencesTest, AnythingButARegularFileIsUnreadableAndNeverReplaced)
{
    // Each case places a non-regular entry at the file path: a FIFO, a link to an endless device,
    // a folder or a socket. A plain open-and-read of the first two could block or never finish.
    const struct {
        const char* name;
        std::function<bool(const QString& path)> make;
        mode_t type;
    } cases[] = {
        {"FIFO", [](const QString& path) { return test::make_fifo(path); }, S_IFIFO},
        {"link to /dev/zero",
         [](const QString& path) { return ::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0; }, S_IFLNK},
        {"folder", [](const QString& path) { return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0; },
         S_IFDIR},
        {"socket", [](const QString& path) { return test::make_socket(path); },
         S_IFSOCK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, because each case leaves its special entry behind at the file
        // path.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const PreferencesManager store(QStringLiteral("Kestrin"), folder.path());
        ASSERT_TRUE(c.make(store.prefs_file));

        // 1: the load gave something else than the defaults; 2: the save
        // went through; 3: it failed without saying why.
        const std::optional<int> code = test::exit_code_of_child(
            [&] {
                if (store.load_preferences() != store.defaults)
                    return 1;
                QString reason;
                if (store.save_preferences(Json{{"allow_downgrades", true}}, &reason))
                    return 2;
                // A failed save must name the file, in native separators, in its reason; a silent
                // failure gives 3.
                return reason.contains(QDir::toNativeSeparators(store.prefs_file)) ? 0 : 3;
            },
            std::chrono::seconds(30));
        // No value means the child did not finish within 30 seconds.
        EXPECT_TRUE(code.has_value()) << "the load or the save blocked";
        EXPECT_EQ(code.value_or(-1), 0);
        // A link left in place still reports S_IFLNK here, so any replacement by a regular file
        // would show up as a different type.
        EXPECT_EQ(type_of(store.prefs_file), c.type) << "it was replaced";
        if (c.type == S_IFLNK) {
            // The link must still point at the same target, so the save neither replaced nor
            // retargeted it.
            EXPECT_EQ(QFile::symLinkTarget(store.prefs_file), QStringLiteral("/dev/zero"));
        }
    }
}

TEST_F(PreferencesTest, FolderAtTheFilePathGivesDefaultsAndFailsToSave)
{
    const PreferencesManager store = make_store();
    // mkpath makes a folder exactly where preferences.json should be.
    ASSERT_TRUE(QDir().mkpath(store.prefs_file));
    EXPECT_EQ(store.load_preferences(), store.defaults);
    EXPECT_FALSE(store.save_preferences(Json::object()));
    // The folder survives the failed save.
    EXPECT_TRUE(QFileInfo(store.prefs_file).isDir());
}

TEST_F(PreferencesTest, ValuesAreReturnedWithoutTypeChecks)
{
    const PreferencesManager store = make_store();
    write_bytes(store.prefs_file, R"({"auto_prompt_secondary": "yes", "allow_downgrades": 0})");
    const Json loaded = store.load_preferences();
    // Known keys keep whatever type the file holds: the text "yes" and the number 0 come back as
    // stored, not coerced to booleans.
    EXPECT_EQ(loaded["auto_prompt_secondary"], Json("yes"));
    EXPECT_EQ(loaded["allow_downgrades"], Json(0));
}

TEST_F(PreferencesTest, NonAsciiTextRoundTripsAsLowerCaseEscapes)
{
    const PreferencesManager store = make_store();
    ASSERT_EQ(store.load_preferences(), store.defaults);

    Json changes = Json::object();
    changes["note"] = "Éclair café \xF0\x9F\x8E\xAC"; // É, é and U+1F3AC (clapper board)
    changes["r\xC3\xA9sum\xC3\xA9"] = "\xE2\x86\x92";  // key "résumé", value U+2192
    ASSERT_TRUE(store.save_preferences(changes));

    EXPECT_EQ(read_bytes(store.prefs_file),
              QByteArray("{\n"
                         "  \"auto_prompt_secondary\": false,\n"
                         "  \"allow_downgrades\": false,\n"
                         "  \"note\": \"\\u00c9clair caf\\u00e9 \\ud83c\\udfac\",\n"
                         "  \"r\\u00e9sum\\u00e9\": \"\\u2192\"\n"
                         "}"));
    // Loading decodes the escapes back to the same UTF-8 bytes, in keys as well as values.
    const Json loaded = store.load_preferences();
    EXPECT_EQ(loaded["note"], changes["note"]);
    EXPECT_EQ(loaded["r\xC3\xA9sum\xC3\xA9"], changes["r\xC3\xA9sum\xC3\xA9"]);
}

TEST_F(PreferencesTest, SavingNothingRewritesInTheStandardLayout)
{
    const PreferencesManager store = make_store();
    // The file starts with a UTF-8 byte order mark and has irregular spacing and blank lines, yet
    // the load still accepts it.
    write_bytes(store.prefs_file, "\xEF\xBB\xBF{\"b\":1,\"a\":[1,2.5,\"x\"],\n\n\"allow_downgrades\"  :  true}");
    ASSERT_TRUE(store.save_preferences(Json::object()));
    // Even with no changes, the save rewrites the whole file: the mark and the extra whitespace
    // go, while keys keep file order and values stay the same.
    EXPECT_EQ(read_bytes(store.prefs_file), QByteArray("{\n"
                                                       "  \"b\": 1,\n"
                                                       "  \"a\": [\n"
                                                       "    1,\n"
                                                       "    2.5,\n"
                                                       "    \"x\"\n"
                                                       "  ],\n"
                                                       "  \"allow_downgrades\": true\n"
                                                       "}"));
}

TEST_F(PreferencesTest, SaveRefusesAnythingButAnObject)
{
    const PreferencesManager store = make_store();
    // An array or a boolean as the change set is refused.
    EXPECT_FALSE(store.save_preferences(Json::array()));
    EXPECT_FALSE(store.save_preferences(Json(true)));
    // Neither refusal creates the file, not even with the defaults.
    EXPECT_FALSE(QFileInfo::exists(store.prefs_file));
}

TEST_F(PreferencesTest, SaveWithInvalidUtf8FailsAndKeepsTheFile)
{
    const PreferencesManager store = make_store();
    ASSERT_EQ(store.load_preferences(), store.defaults);
    Json changes = Json::object();
    // A lone high byte makes the value invalid UTF-8, so serializing it must fail.
    changes["name"] = std::string("caf\xE9");
    // The failure comes before any write, so the default file from the earlier load is intact byte
    // for byte.
    EXPECT_FALSE(store.save_preferences(changes));
    EXPECT_EQ(read_bytes(store.prefs_file), DEFAULT_FILE);
}

TEST_F(PreferencesTest, GetPreference)
{
    const PreferencesManager store = make_store();
    // Nowhere: absent without a default, the default with one; the missing
    // file is created on the way.
    EXPECT_EQ(store.get_preference("missing"), std::nullopt);
    // get_preference loads first, so the missing file is written even though the key is absent.
    EXPECT_EQ(read_bytes(store.prefs_file), DEFAULT_FILE);
    EXPECT_EQ(store.get_preference("missing", Json(7)), std::optional<Json>(Json(7)));
    // A known key comes from the defaults; a stored one from the file.
    EXPECT_EQ(store.get_preference("allow_downgrades", Json(7)), std::optional<Json>(Json(false)));
    // set_preference accepts any JSON value under any key, including one that is not a known key.
    ASSERT_TRUE(store.set_preference("missing", Json::array({1})));
    EXPECT_EQ(store.get_preference("missing"), std::optional<Json>(Json::array({1})));
}

TEST_F(PreferencesTest, SetPreferenceCreatesTheFileThenAppendsTheKey)
{
    const PreferencesManager store = make_store();
    // The first set on a missing file writes the defaults with this change merged in; the second
    // appends zoom at the end.
    ASSERT_TRUE(store.set_preference("allow_downgrades", true));
    ASSERT_TRUE(store.set_preference("zoom", 1.0));
    // zoom is written as 1.0, not 1, so a double from the caller keeps its decimal point.
    EXPECT_EQ(read_bytes(store.prefs_file), QByteArray("{\n"
                                                       "  \"auto_prompt_secondary\": false,\n"
                                                       "  \"allow_downgrades\": true,\n"
                                                       "  \"zoom\": 1.0\n"
                                                       "}"));
}

TEST_F(PreferencesTest, ConstructorFailsWhenAFileStandsInTheWay)
{
    const QString blocker = base() + QStringLiteral("/blocker");
    write_bytes(blocker, "x");
    // A regular file blocks the path in two ways: as the app folder itself, or as a parent of the
    // base.
    const struct {
        const char* name;
        QString base_dir;
        QString app_name;
    } cases[] = {
        {"file at the folder", base(), QStringLiteral("blocker")},
        {"file above the folder", blocker + QStringLiteral("/deeper"), QStringLiteral("Kestrin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructing must throw, and the message is checked below.
        const auto failure = test::failure_of([&] { PreferencesManager(c.app_name, c.base_dir); });
        EXPECT_TRUE(failure.has_value()) << "no failure";
        const QString folder = QDir::toNativeSeparators(c.base_dir + QLatin1Char('/') + c.app_name);
        // The message names the app folder in native separators.
        EXPECT_TRUE(failure.value_or(QString()).contains(folder)) << failure.value_or(QString()).toStdString();
        // The blocking file is neither removed nor altered by the failed constructor.
        EXPECT_EQ(read_bytes(blocker), QByteArray("x"));
    }
}

#if !defined(Q_OS_MACOS)
TEST_F(PreferencesTest, PlatformBaseFollowsXdgConfigHome)
{
    // The environment is saved here so that it can be put back at the end for later tests.
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_xdg = qgetenv("XDG_CONFIG_HOME");
    const bool had_xdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");

    qputenv("HOME", base().toUtf8());
    qputenv("XDG_CONFIG_HOME", (base() + QStringLiteral("/xdg")).toUtf8());
    // An absolute XDG_CONFIG_HOME becomes the base, and the default constructor puts the app
    // folder under it.
    EXPECT_EQ(platform_preferences_base(), base() + QStringLiteral("/xdg"));
    EXPECT_EQ(PreferencesManager().prefs_dir, base() + QStringLiteral("/xdg/Kestrin"));

    // A relative value is ignored and the base falls back to HOME/.config, the same as when the
    // variable is unset.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(platform_preferences_base(), base() + QStringLiteral("/.config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform_preferences_base(), base() + QStringLiteral("/.config"));
    // The default constructor creates the folder under that fallback.
    EXPECT_TRUE(QFileInfo(PreferencesManager().prefs_dir).isDir());

    // No home and no XDG folder: nowhere to go.
    qunsetenv("HOME");
    // With neither variable set there is no base, so the constructor throws KestrinError.
    EXPECT_THROW(PreferencesManager(), KestrinError);

    qputenv("HOME", old_home);
    // XDG_CONFIG_HOME is put back only if it was set before; otherwise it stays unset as above.
    if (had_xdg)
        qputenv("XDG_CONFIG_HOME", old_xdg);
}
#endif

TEST(PreferenceTruth, OnAndOffValues)
{
    // False, zero of any sign, null and empty text, arrays or objects are off. Everything else is
    // on, including the text "false" and an array holding 0.
    const struct {
        const char* json;
        bool on;
    } cases[] = {
        {"true", true},    {"1", true},      {"-2", true},     {"0.5", true},
        {"\"x\"", true},   {"\"false\"", true}, {"[0]", true}, {R"({"a":1})", true},
        {"false", false},  {"0", false},     {"0.0", false},   {"-0.0", false},
        {"null", false},   {"\"\"", false},  {"[]", false},    {"{}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preference_truth(Json::parse(c.json)), c.on) << c.json;
    // The largest unsigned 64-bit value counts as on, and unsigned zero as off.
    EXPECT_TRUE(preference_truth(Json(18446744073709551615ULL)));
    EXPECT_FALSE(preference_truth(Json(0U)));
}

TEST(SerializePreferences, EscapesAndNumbers)
{
    Json value = Json::object();
    value["esc\"\\"] = "q\" b\\ \b\f\n\r\t \x01\x1f\x7f / ~";
    // Integers print as given, even 18446744073709551615; 1.0 keeps its point, 1e300 gains an
    // explicit plus in the exponent, and 0.1 prints as 0.1.
    value["numbers"] = Json::array({-3, 18446744073709551615ULL, 2.5, 1.0, 1e300, 0.1});
    value["empty"] = Json::object();
    EXPECT_EQ(serialize_preferences(value),
              "{\n"
              "  \"esc\\\"\\\\\": \"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\\u007f / ~\",\n"
              "  \"numbers\": [\n"
              "    -3,\n"
              "    18446744073709551615,\n"
              "    2.5,\n"
              "    1.0,\n"
              "    1e+300,\n"
              "    0.1\n"
              "  ],\n"
              "  \"empty\": {}\n"
              "}");
    // An empty object is written as {} on one line, the same way the nested empty object above is.
    EXPECT_EQ(serialize_preferences(Json::object()), "{}");
}
