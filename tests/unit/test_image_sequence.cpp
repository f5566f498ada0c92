/*
 * Tests frame_number_of, which reads a frame number from a file name, and sequence_frames, which
 * sums a list of names up as first and last frame, frame count, gaps, repeated numbers and names
 * without a number. Each table row pairs an input with its expected result, and each field of the
 * result is compared on its own so that a failure names the field. The long case feeds its names
 * in descending order to show that the result does not depend on input order.
 */
#include "files/image_sequence.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrin;
using namespace Qt::StringLiterals;

namespace {

// Wraps the list as the span that sequence_frames takes, so the rows can hold a plain QStringList.
SequenceFrames frames_of(const QStringList& names) { return sequence_frames(std::span<const QString>(names)); }

} // namespace

TEST(ImageSequence, FrameNumbersOfNames)
{
    // The rows show that the digits nearest the extension are read, in any Unicode decimal digits,
    // and that 19 digits give no number.
    const struct {
        const char16_t* name;
        std::optional<std::int64_t> number;
    } rows[] = {
        {u"SH010_comp_v014.1001.exr", 1001},
        {u"SH010_comp_v014_0042.dpx", 42},
        {u"SH010_comp_v014-0000.exr", 0},
        {u"shot.1001", std::nullopt}, // the digits are its extension
        {u"shot_v014.exr", 14},       // a sequence of one name's digits, as the folder groups it
        {u"shot.exr", std::nullopt},
        {u"plate.\u0661\u0660\u0660\u0661.exr", 1001},           // Arabic-Indic digits
        {u"plate.\U0001D7CF\U0001D7CE\U0001D7CE\U0001D7CF.exr", 1001}, // beyond the BMP
        {u"plate.999999999999999999.exr", 999'999'999'999'999'999},   // 18 digits
        {u"plate.1000000000000000000.exr", std::nullopt},            // 19 are more than a frame number holds
        {u"1001", 1001},
        {u".1001", 1001}, // a leading dot begins no extension
    };
    for (const auto& row : rows)
        EXPECT_EQ(frame_number_of(row.name), row.number) << QString::fromUtf16(row.name).toStdString();
}

TEST(ImageSequence, RangesGapsRepeatsAndStrays)
{
    const struct {
        const char* what;
        QStringList names;
        // Read as first, last, frames, gaps, repeated, unnumbered: for example, 1001, 1002, 1005
        // and 1007 give the gaps 1003 to 1004 and 1006 to 1006.
        SequenceFrames expected;
    } rows[] = {
        {"whole", {u"s.1001.exr"_s, u"s.1002.exr"_s, u"s.1003.exr"_s}, {1001, 1003, 3, {}, 0, 0}},
        {"in any order", {u"s.1003.exr"_s, u"s.1001.exr"_s, u"s.1002.exr"_s}, {1001, 1003, 3, {}, 0, 0}},
        {"gaps",
         {u"s.1001.exr"_s, u"s.1002.exr"_s, u"s.1005.exr"_s, u"s.1007.exr"_s},
         {1001, 1007, 4, {{1003, 1004}, {1006, 1006}}, 0, 0}},
        {"one frame", {u"s.0100.dpx"_s}, {100, 100, 1, {}, 0, 0}},
        {"the same number written twice", {u"s.1001.exr"_s, u"s.01001.exr"_s, u"s.1002.exr"_s}, {1001, 1002, 2, {}, 1, 0}},
        {"names without a number", {u"s.1001.exr"_s, u"s.thumb.exr"_s}, {1001, 1001, 1, {}, 0, 1}},
        {"no names", {}, {0, 0, 0, {}, 0, 0}},
        {"a gap of a million frames",
         {u"s.1.exr"_s, u"s.1000002.exr"_s},
         {1, 1'000'002, 2, {{2, 1'000'001}}, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const SequenceFrames frames = frames_of(row.names);
        EXPECT_EQ(frames.first, row.expected.first);
        EXPECT_EQ(frames.last, row.expected.last);
        EXPECT_EQ(frames.frames, row.expected.frames);
        EXPECT_EQ(frames.gaps, row.expected.gaps);
        EXPECT_EQ(frames.repeated, row.expected.repeated);
        EXPECT_EQ(frames.unnumbered, row.expected.unnumbered);
    }
    // A gap counts both of its ends, so 1003 to 1004 is two frames.
    EXPECT_EQ((FrameGap{1003, 1004}).count(), 2);
}

// A delivery's long sequence with frames missing here and there, listed in
// the order a file system might give them.
TEST(ImageSequence, TenThousandFramesWithTheirGaps)
{
    // Frames 1001 to 11000, without 1500, 2500 ... 10500 and 8000 to 8010.
    QStringList names;
    // Counting down gives the names in reverse order, and padding to five digits writes 1001 as
    // 01001.
    for (int number = 11'000; number >= 1001; --number)
        if (number % 1000 != 500 && !(number >= 8000 && number <= 8010))
            names.append(QStringLiteral("SH010_comp_v014.%1.exr").arg(number, 5, 10, QLatin1Char('0')));
    // Every number ending in 500 is missing, and 8000 to 8010 is one gap of eleven frames.
    const std::vector<FrameGap> gaps = {{1500, 1500}, {2500, 2500}, {3500, 3500}, {4500, 4500},
                                        {5500, 5500}, {6500, 6500}, {7500, 7500}, {8000, 8010},
                                        {8500, 8500}, {9500, 9500}, {10'500, 10'500}};
    const SequenceFrames frames = frames_of(names);
    EXPECT_EQ(frames.first, 1001);
    EXPECT_EQ(frames.last, 11'000);
    // The frame count equals the number of names, because every name carries a distinct number.
    EXPECT_EQ(frames.frames, names.size());
    EXPECT_EQ(frames.gaps, gaps);
}
