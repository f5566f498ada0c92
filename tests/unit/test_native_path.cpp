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

TEST(NativePath, LinkTargetFollowsTheWholeChain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("cut.edl"));
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink("cut.edl", QFile::encodeName(dir.filePath(QStringLiteral("one"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("one"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("two"))).constData()), 0);
    ASSERT_EQ(::symlink("nowhere.edl", QFile::encodeName(dir.filePath(QStringLiteral("dangling"))).constData()), 0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir.filePath(QStringLiteral("loop"))).constData()), 0);

    EXPECT_EQ(link_target_of(file), file);
    EXPECT_EQ(link_target_of(dir.filePath(QStringLiteral("two"))), file);
    EXPECT_EQ(link_target_of(dir.filePath(QStringLiteral("dangling"))), dir.filePath(QStringLiteral("nowhere.edl")));
    EXPECT_EQ(link_target_of(dir.filePath(QStringLiteral("missing"))), dir.filePath(QStringLiteral("missing")));
    EXPECT_THROW(link_target_of(dir.filePath(QStringLiteral("loop"))), KestrinError);
}

} // namespace
