// Every input that made a fuzz target report a fault is kept under
// tests/data/fuzz-regressions/<target>/ and replayed here through the same
// property checks the target runs, so a fault once found stays mended.

#include "fuzz/bin_reader_properties.h"
#include "fuzz/clip_names_properties.h"
#include "fuzz/edl_reader_properties.h"
#include "fuzz/media_header_properties.h"
#include "fuzz/preferences_properties.h"
#include "fuzz/whole_cut_properties.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace kestrin::fuzz {
namespace {

using Check = void (*)(const std::uint8_t*, std::size_t);

// Pairs a folder under fuzz-regressions with the check its saved inputs go through; the folder
// name must match the directory on disk, because a missing folder simply lists no files.
struct Target {
    const char* folder;
    Check check;
};

constexpr Target TARGETS[] = {
    {"fuzz_edl_reader", check_edl_input},
    {"fuzz_bin_reader", check_bin_input},
    {"fuzz_clip_names", check_clip_names_input},
    {"fuzz_preferences", check_preferences_input},
    {"fuzz_whole_cut_reader", check_whole_cut_input},
    {"fuzz_exr_header", check_exr_header_input},
    {"fuzz_dpx_header", check_dpx_header_input},
    {"fuzz_movie_header", check_movie_header_input},
};

TEST(FuzzRegressions, EverySavedInputKeepsItsProperties)
{
    const QDir root(QStringLiteral(KESTRIN_TEST_DATA_DIR "/fuzz-regressions"));
    int replayed = 0;
    for (const Target& target : TARGETS) {
        const QDir folder(root.filePath(QString::fromLatin1(target.folder)));
        // Only files are listed, sorted by name, so the replay order does not depend on the file
        // system.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            SCOPED_TRACE(QStringLiteral("%1/%2").arg(QString::fromLatin1(target.folder), name).toStdString());
            QFile file(folder.filePath(name));
            // An unreadable file ends the whole test, because ASSERT returns from it.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // A violation is recorded without stopping, so the remaining inputs are still
            // replayed; any other exception leaves the test body.
            try {
                target.check(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
            } catch (const PropertyViolation& violation) {
                ADD_FAILURE() << violation.what();
            }
            ++replayed;
        }
    }
    // A wrong data path would otherwise replay nothing and let the test pass.
    EXPECT_GT(replayed, 0) << "no saved input under " << root.path().toStdString();
}

} // namespace
} // namespace kestrin::fuzz
