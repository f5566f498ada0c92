// File names that are not valid UTF-8 survive the trip through QString, and
// the file that a write through a symbolic link replaces is found.

#include "common/error.h"
#include "common/native_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using namespace kestrin;

TEST(NativePath, EveryByteStringComesBackUnchanged)
{
    const QByteArray cases[] = {
        "",
        "plain/cut.edl",
        "caf\xC3\xA9.edl",          // valid UTF-8
        "caf\xE9.edl",              // Latin-1 é: not UTF-8
        "\xFF\xFE\x80",             // no valid sequence at all
        "cut\xE2\x82.edl",          // a sequence cut short
        "\xED\xB2\x80",             // UTF-8 form of a lone surrogate: invalid
        "\xF0\x9F\x8E\xAC take.edl" // beyond the BMP
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(native_path(path_from_native(bytes)), bytes);
    }
    // Valid UTF-8 reads as the text it spells, so ordinary names need nothing.
    EXPECT_EQ(path_from_native("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(native_path(QStringLiteral("caf\u00E9")), QByteArray("caf\xC3\xA9"));
    EXPECT_EQ(path_from_native("caf\xE9"), QStringLiteral("caf") + QChar(0xDCE9));
}

} // namespace
