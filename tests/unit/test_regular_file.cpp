// The careful read of the program's own small files: its size bound, at the
// edge. What it refuses (pipes, devices, folders) is held to it through the
// preferences and the recent-files list, which use it.

#include "common/regular_file.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

using namespace kestrin;

namespace {

class RegularFileRead : public test::TemporaryFolderTest {};

} // namespace

TEST_F(RegularFileRead, TheBoundIsTheLargestFileRead)
{
    const QByteArray bytes(100'000, 'x'); // more than one piece of the read
    const QString file = write(QStringLiteral("list.json"), bytes);
    const struct {
        std::optional<qsizetype> most;
        bool read;
    } cases[] = {{std::nullopt, true}, {bytes.size(), true}, {bytes.size() - 1, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most.value_or(-1));
        if (c.read) {
            EXPECT_EQ(read_regular_file(file, c.most), bytes);
        } else {
            EXPECT_THROW(read_regular_file(file, c.most), FileTooLargeError);
        }
    }
    EXPECT_EQ(read_regular_file(path(QStringLiteral("gone.json")), 0), std::nullopt);
}
