/*
 * Checks that the EXR, DPX and movie header readers turn a file's bytes into a start frame count,
 * a frame rate, a timecode label and a length, or into a cause that says why they cannot. Each
 * format has a table of fixtures built in memory and fed through HeaderBytesInMemory. Further
 * tests cut the bytes at every length, count with CountedBytes how much a read takes, and feed
 * FailingBytes to see a read error reported. Movie tests write real files into a temporary folder,
 * and a corpus test checks two rendered movies against facts read by walking their QuickTime atoms
 * by hand. The last tests go through read_media_header, where the path's extension picks the
 * reader and a path that is no regular file gets a cause.
 */
#include "files/media_header.h"

#include "tests/support/file_bytes.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <optional>

using namespace kestrin;
using namespace kestrin::test;
using namespace Qt::StringLiterals;

namespace {

FrameRate rate_of(int timebase, bool ntsc = false, bool drop = false) { return *FrameRate::make(timebase, ntsc, drop); }

/// What a header read should give; the label is left out where it does not
/// matter.
struct Expected {
    // Frame count of the first frame, counted from 00:00:00:00 at the rate; empty whenever the
    // cause is set, as expect_header checks.
    std::optional<std::int64_t> start;
    // The rate can be set beside a cause, as when the timecode is missing or impossible but the
    // rate itself is sound.
    std::optional<FrameRate> rate;
    // Empty when the read succeeds; otherwise the exact text the reader gives, compared whole.
    QString cause;
};

// Compares the three fields one by one, so a failure names the field that differs, then checks the
// rule tying start to cause that every reader must keep.
void expect_header(const MediaHeader& header, const Expected& expected)
{
    EXPECT_EQ(header.cause, expected.cause);
    EXPECT_EQ(header.start, expected.start);
    EXPECT_EQ(header.rate, expected.rate);
    // The start is known exactly when nothing is wrong.
    EXPECT_EQ(header.start.has_value(), header.cause.isEmpty());
}

/// Bytes in memory that count what is read of them.
class CountedBytes : public HeaderBytesInMemory {
public:
    using HeaderBytesInMemory::HeaderBytesInMemory;
    // Forwards to the in-memory read and adds up what it returned, so a test can bound how much of
    // a file a header read touches.
    std::int64_t read_at(std::int64_t offset, void* into, std::int64_t size) override
    {
        const std::int64_t got = HeaderBytesInMemory::read_at(offset, into, size);
        // A negative return marks a failed read and adds nothing, so the count never goes down.
        read += std::max<std::int64_t>(got, 0);
        return got;
    }
    std::int64_t read = 0;
};

/// A source whose every read fails, as a failing disk does.
class FailingBytes : public HeaderBytes {
public:
    // Every read fails with -1, whatever the offset and size.
    std::int64_t read_at(std::int64_t, void*, std::int64_t) override { return -1; }
    // A nonzero size keeps the reader from stopping at an empty file, so it goes on to read and
    // meets the failure.
    std::int64_t size() const override { return 4096; }
    // The readers put "cannot read: " before this text, as the OtherFilesAndFailures tests expect.
    QString failure() const override { return u"Input/output error"_s; }
};

// Each of these three helpers hands the bytes to one reader alone, with no file on disk and no
// choice by extension.
MediaHeader exr_header_of(const QByteArray& bytes)
{
    HeaderBytesInMemory memory(bytes);
    return read_exr_header(memory);
}

MediaHeader dpx_header_of(const QByteArray& bytes)
{
    HeaderBytesInMemory memory(bytes);
    return read_dpx_header(memory);
}

MediaHeader movie_header_of(const QByteArray& bytes)
{
    HeaderBytesInMemory memory(bytes);
    return read_movie_header(memory);
}

constexpr exr_attr_rational_t FPS(std::int32_t num, std::uint32_t den) { return {num, den}; }
// NaN stands for a DPX rate field left unset; the DPX rows treat infinity the same way.
constexpr float UNSET = std::numeric_limits<float>::quiet_NaN();

} // namespace

// ---- EXR

TEST(ExrHeader, TimecodesAndRates)
{
    // Starts count frames from 00:00:00:00: 01:00:00:00 at 24 fps is 3,600 × 24 = 86,400, and 12
    // frames more give 86,412; at 29.97 drop-frame the hour loses 2 labels in each of 54 minutes,
    // so 108,000 − 108 = 107,892. In the "a digit that is none" row the minutes' low digit is A,
    // which the cause prints as read.
    const struct {
        const char* what;
        ExrFixture fixture;
        Expected expected;
    } rows[] = {
        {"24 fps", {smpte_word(1, 0, 0, 0), FPS(24, 1)}, {86'400, rate_of(24), {}}},
        {"23.976", {smpte_word(1, 0, 0, 12), FPS(24000, 1001)}, {86'412, rate_of(24, true), {}}},
        {"29.97 drop-frame", {smpte_word(1, 0, 0, 0, true), FPS(30000, 1001)}, {107'892, rate_of(30, true, true), {}}},
        {"no timecode", {std::nullopt, FPS(25, 1)}, {std::nullopt, rate_of(25), u"no timecode"_s}},
        {"no rate", {smpte_word(1, 0, 0, 0), std::nullopt}, {std::nullopt, std::nullopt, u"no frame rate"_s}},
        {"a skipped label",
         {smpte_word(0, 1, 0, 0, true), FPS(30000, 1001)},
         {std::nullopt, rate_of(30, true, true),
          u"header says timecode 00:01:00;00, which cannot be (00:01:00;00 does not exist at 29.97 fps drop-frame: "
          u"the frames 00 to 01 of every minute but each tenth are skipped)"_s}},
        {"a frame beyond the rate",
         {smpte_word(1, 0, 0, 25), FPS(25, 1)},
         {std::nullopt, rate_of(25),
          u"header says timecode 01:00:00:25, which cannot be (01:00:00:25: frames count 00 to 24 at 25 fps)"_s}},
        {"a digit that is none",
         {0x010A0000, FPS(24, 1)},
         {std::nullopt, rate_of(24), u"header says timecode 01:0A:00:00, which cannot be"_s}},
        {"drop-frame at 25",
         {smpte_word(1, 0, 0, 0, true), FPS(25, 1)},
         {std::nullopt, std::nullopt, u"header says a drop-frame timecode at 25 fps, which cannot be"_s}},
        {"no denominator",
         {smpte_word(1, 0, 0, 0), FPS(24, 0)},
         {std::nullopt, std::nullopt, u"header says framesPerSecond 24/0, which cannot be"_s}},
        {"a rate no timecode counts",
         {smpte_word(1, 0, 0, 0), FPS(25, 2)},
         {std::nullopt, std::nullopt, u"header says framesPerSecond 25/2, which no timecode counts in"_s}},
        {"a timeCode that is text",
         {std::nullopt, FPS(24, 1), "01:00:00:00"},
         {std::nullopt, rate_of(24), u"header says a timeCode of type string, which cannot be"_s}},
    };
    // The trace names the row, since a failing row would otherwise be hard to tell from the rest.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expect_header(exr_header_of(exr_file(row.fixture)), row.expected);
    }
}

TEST(ExrHeader, KeepsTheLabelWhenTheRateIsMissing)
{
    // Even when the cause ends the read, the label and drop-frame flag already decoded stay in the
    // header.
    const MediaHeader header = exr_header_of(exr_file({smpte_word(10, 20, 30, 12, true), std::nullopt}));
    EXPECT_EQ(header.timecode, (TimecodeLabel{10, 20, 30, 12}));
    EXPECT_TRUE(header.drop_frame);
    EXPECT_EQ(header.cause, u"no frame rate"_s);
}

// A 256-line picture is 128 KiB of pixels behind its header: reading the
// header takes a small part of that.
TEST(ExrHeader, ReadsTheHeaderAlone)
{
    // A taller picture puts more pixel bytes behind the same header, so the count below shows that
    // the reader stops after the header.
    ExrFixture fixture{smpte_word(1, 0, 0, 0), FPS(24, 1)};
    fixture.size = 256;
    const QByteArray bytes = exr_file(fixture);
    // Guards the premise: if the fixture did not grow, the byte bound below would prove nothing.
    ASSERT_GT(bytes.size(), 128 * 1024);
    CountedBytes counted(bytes);
    EXPECT_EQ(read_exr_header(counted).start, 86'400);
    // Under 8 KiB of a file over 128 KiB: reading the pixel data would break this bound.
    EXPECT_LT(counted.read, 8 * 1024);
}

// Cut anywhere, a file reads as truncated until its header is whole, and
// in full from there on: never a crash, never a wrong count.
TEST(ExrHeader, EveryCutOfAFileIsTruncatedOrWhole)
{
    const QByteArray bytes = exr_file({smpte_word(1, 0, 0, 0), FPS(24, 1)});
    // Set at the first cut that reads whole; any later cut that fails then breaks the rule that a
    // longer prefix never reads worse than a shorter one.
    bool whole = false;
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const MediaHeader header = exr_header_of(bytes.first(cut));
        if (header.start) {
            EXPECT_EQ(header.start, 86'400);
            whole = true;
        } else {
            EXPECT_FALSE(whole) << "whole before this cut, not after it: " << header.cause.toStdString();
            // Zero bytes has a cause of its own; every other short prefix, even one too short to
            // check the magic, is a truncated header.
            EXPECT_EQ(header.cause, cut == 0 ? u"empty file"_s : u"truncated header"_s);
        }
    }
    // The full file, cut at its own size, must read whole, so the loop cannot pass by failing
    // every cut.
    EXPECT_TRUE(whole);
}

TEST(ExrHeader, OtherFilesAndFailures)
{
    // A DPX fixture has another magic number, which the EXR reader refuses before it looks
    // further.
    EXPECT_EQ(exr_header_of(dpx_file({})).cause, u"not an EXR file"_s);
    // Three bytes cannot yet be told apart from the start of an EXR file, so they read as
    // truncated rather than as another kind of file.
    EXPECT_EQ(exr_header_of(QByteArray("v/1", 3)).cause, u"truncated header"_s);
    QByteArray damaged = exr_file({smpte_word(1, 0, 0, 0), FPS(24, 1)});
    damaged[4] = 9; // a file format version that does not exist
    // Only the prefix of the cause is fixed; the detail after it comes from the reader and is
    // printed when the check fails.
    EXPECT_TRUE(exr_header_of(damaged).cause.startsWith(u"damaged header: "_s)) << exr_header_of(damaged).cause.toStdString();
    FailingBytes failing;
    EXPECT_EQ(read_exr_header(failing).cause, u"cannot read: Input/output error"_s);
}

// ---- DPX

TEST(DpxHeader, TimecodesRatesAndHeadersThatLie)
{
    // Kept apart so the drop-frame-at-24 row can build its word on the same one hour.
    const std::uint32_t ONE_HOUR = smpte_word(1, 0, 0, 0);
    // Starts every row from a valid one-hour, 24 fps fixture and applies the row's change, so each
    // row shows the effect of just what it alters.
    const auto with = [](auto change) {
        DpxFixture fixture;
        fixture.timecode = smpte_word(1, 0, 0, 0);
        fixture.tv_rate = 24.0f;
        change(fixture);
        return fixture;
    };
    // Derived starts: 01:00:00:00 at 25 fps is 3,600 × 25 = 90,000; a 23.976 rate still counts 24
    // labels a second, so its hour stays 86,400. Where tv_rate is unset or infinite, the film
    // header's rate is read instead.
    const struct {
        const char* what;
        DpxFixture fixture;
        Expected expected;
    } rows[] = {
        {"big-endian", with([](DpxFixture&) {}), {86'400, rate_of(24), {}}},
        {"little-endian", with([](DpxFixture& f) { f.big_endian = false; }), {86'400, rate_of(24), {}}},
        {"the film header's rate",
         with([](DpxFixture& f) { f.tv_rate = UNSET; f.film_rate = 25.0f; }),
         {90'000, rate_of(25), {}}},
        {"an infinite rate is one left unset",
         with([](DpxFixture& f) { f.tv_rate = std::numeric_limits<float>::infinity(); f.film_rate = 25.0f; }),
         {90'000, rate_of(25), {}}},
        {"29.97 drop-frame",
         with([](DpxFixture& f) { f.timecode = smpte_word(1, 0, 0, 0, true); f.tv_rate = 29.97f; }),
         {107'892, rate_of(30, true, true), {}}},
        {"23.976 as a float", with([](DpxFixture& f) { f.tv_rate = 23.976f; }), {86'400, rate_of(24, true), {}}},
        {"the size of the industry headers left undefined",
         with([](DpxFixture& f) { f.industry_size = DpxFixture::UNDEFINED; }),
         {86'400, rate_of(24), {}}},
        {"no timecode",
         with([](DpxFixture& f) { f.timecode = DpxFixture::UNDEFINED; }),
         {std::nullopt, rate_of(24), u"no timecode"_s}},
        {"no industry headers",
         with([](DpxFixture& f) { f.industry_size = 0; }),
         {std::nullopt, std::nullopt, u"no timecode"_s}},
        {"a film header alone",
         with([](DpxFixture& f) { f.industry_size = 256; f.film_rate = 24.0f; }),
         {std::nullopt, rate_of(24), u"no timecode"_s}},
        {"no rate", with([](DpxFixture& f) { f.tv_rate = UNSET; }), {std::nullopt, std::nullopt, u"no frame rate"_s}},
        {"an industry header too small",
         with([](DpxFixture& f) { f.industry_size = 100; }),
         {std::nullopt, std::nullopt, u"header says an industry header of 100 bytes, which cannot be"_s}},
        {"a generic header of another size",
         with([](DpxFixture& f) { f.generic_size = 2000; }),
         {std::nullopt, std::nullopt, u"header says a generic header of 2000 bytes, which cannot be"_s}},
        {"image data inside the headers",
         with([](DpxFixture& f) { f.data_offset = 1000; }),
         {std::nullopt, std::nullopt, u"header says image data at byte 1000, inside its headers, which cannot be"_s}},
        {"a file smaller than its headers",
         with([](DpxFixture& f) { f.file_size = 1000; }),
         {std::nullopt, std::nullopt,
          u"header says a file of 1000 bytes, smaller than its headers, which cannot be"_s}},
        {"image data beyond the file",
         with([](DpxFixture& f) { f.file_size = 3000; f.data_offset = 4096; }),
         {std::nullopt, std::nullopt,
          u"header says a file of 3000 bytes with image data at byte 4096, which cannot be"_s}},
        {"a digit that is none",
         with([](DpxFixture& f) { f.timecode = 0x010A0000; }),
         {std::nullopt, rate_of(24), u"header says timecode 01:0A:00:00, which cannot be"_s}},
        {"sixty seconds",
         with([](DpxFixture& f) { f.timecode = smpte_word(1, 0, 60, 0); }),
         {std::nullopt, rate_of(24),
          u"header says timecode 01:00:60:00, which cannot be (01:00:60:00: seconds count 00 to 59)"_s}},
        {"a negative rate",
         with([](DpxFixture& f) { f.tv_rate = -24.0f; }),
         {std::nullopt, std::nullopt, u"header says -24 fps, which cannot be"_s}},
        {"a rate no timecode counts",
         with([](DpxFixture& f) { f.tv_rate = 12.5f; }),
         {std::nullopt, std::nullopt, u"header says 12.5 fps, which no timecode counts in"_s}},
        {"drop-frame at 24",
         with([](DpxFixture& f) { f.timecode = ONE_HOUR | 0x40; }),
         {std::nullopt, std::nullopt, u"header says a drop-frame timecode at 24 fps, which cannot be"_s}},
    };
    // Each row is a complete file from dpx_file, so only the fields the row changes differ from
    // the base.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expect_header(dpx_header_of(dpx_file(row.fixture)), row.expected);
    }
}

TEST(DpxHeader, EveryCutOfTheHeadersIsTruncated)
{
    DpxFixture fixture;
    fixture.timecode = smpte_word(1, 0, 0, 0);
    fixture.tv_rate = 24.0f;
    const QByteArray bytes = dpx_file(fixture);
    // Every prefix shorter than 2,048 bytes, where this fixture's headers end, must be truncated
    // and never a partial value; ASSERT stops at the first wrong cut.
    for (qsizetype cut = 0; cut < 2048; ++cut) {
        const MediaHeader header = dpx_header_of(bytes.first(cut));
        ASSERT_EQ(header.cause, cut == 0 ? u"empty file"_s : u"truncated header"_s) << cut;
    }
    // At 2,048 bytes the headers are whole and the file reads, with no image data behind them.
    EXPECT_EQ(dpx_header_of(bytes.first(2048)).start, 86'400);
}

TEST(DpxHeader, OtherFilesAndFailures)
{
    EXPECT_EQ(dpx_header_of("PNG and more bytes"_ba).cause, u"not a DPX file"_s);
    // Short input that could still begin the DPX magic in either byte order is truncated; "SX"
    // cannot, and is refused outright.
    EXPECT_EQ(dpx_header_of("SD"_ba).cause, u"truncated header"_s);
    EXPECT_EQ(dpx_header_of("XPD"_ba).cause, u"truncated header"_s);
    EXPECT_EQ(dpx_header_of("SX"_ba).cause, u"not a DPX file"_s);
    FailingBytes failing;
    EXPECT_EQ(read_dpx_header(failing).cause, u"cannot read: Input/output error"_s);
}

// ---- Movies

class MovieHeader : public TemporaryFolderTest {};

TEST_F(MovieHeader, TimecodeTracksRatesAndLengths)
{
    // Starts: 00:59:59:23 at 24 fps is 3,599 × 24 + 23 = 86,399; 10:00:00:00 at 25 fps is 36,000 ×
    // 25 = 900,000; 00:10:00;00 at 29.97 drop-frame is 18,000 less 2 labels in each of 9 minutes,
    // 17,982. The length column checks the frame count the fixture wrote.
    const struct {
        const char* what;
        MovieFixture fixture;
        Expected expected;
        std::int64_t length;
    } rows[] = {
        {"24 fps", {{24, 1}, "01:00:00:00", 10}, {86'400, rate_of(24), {}}, 10},
        {"23.976", {{24000, 1001}, "00:59:59:23", 7}, {86'399, rate_of(24, true), {}}, 7},
        {"25 fps", {{25, 1}, "10:00:00:00", 3}, {900'000, rate_of(25), {}}, 3},
        {"29.97 drop-frame", {{30000, 1001}, "01:00:00;00", 5}, {107'892, rate_of(30, true, true), {}}, 5},
        {"no timecode", {{25, 1}, nullptr, 4}, {std::nullopt, rate_of(25), u"no timecode"_s}, 4},
        {"MXF at 25 fps", {{25, 1}, "10:00:00:00", 6, "mxf"}, {900'000, rate_of(25), {}}, 6},
        {"MXF at 29.97 drop-frame", {{30000, 1001}, "00:10:00;00", 4, "mxf"}, {17'982, rate_of(30, true, true), {}}, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's format becomes the file's extension, since read_media_header picks the reader
        // by extension.
        const QString movie = path(QString::fromLatin1(row.what) + u'.' + QString::fromLatin1(row.fixture.format));
        // write_movie gives an empty string on success, else its error, which the assertion then
        // prints.
        ASSERT_EQ(write_movie(movie, row.fixture), "");
        const MediaHeader header = read_media_header(movie);
        expect_header(header, row.expected);
        EXPECT_EQ(header.length, row.length);
    }
}

// A movie cut short reads as what it still holds: the right values or a
// cause, never a crash or a wrong count; a QuickTime movie whose header
// (written last, after the pictures) is cut is truncated. Anything that is
// no QuickTime or MXF file is not a movie, also a playlist or a list of
// other files, which libavformat would otherwise follow.
TEST_F(MovieHeader, CutsAndOtherFiles)
{
    for (const char* format : {"mov", "mxf"}) {
        SCOPED_TRACE(format);
        const QString movie = path(u"whole."_s + QString::fromLatin1(format));
        ASSERT_EQ(write_movie(movie, {{24, 1}, "01:00:00:00", 10, format}), "");
        const QByteArray bytes = read_bytes(movie);
        // Some 1,500 cuts each (an MXF file is mostly padding).
        const qsizetype step = std::max<qsizetype>(1, bytes.size() / 1500);
        // Starting at zero covers the empty file; the full size is read once after the loop.
        for (qsizetype cut = 0; cut < bytes.size(); cut += step) {
            SCOPED_TRACE(cut);
            const MediaHeader header = movie_header_of(bytes.first(cut));
            // A cut that still holds the header and timecode must give the same start and length
            // as the whole file.
            if (header.start) {
                ASSERT_EQ(header.start, 86'400);
                ASSERT_EQ(header.length, 10);
            } else {
                ASSERT_FALSE(header.cause.isEmpty());
            }
        }
        EXPECT_EQ(movie_header_of(bytes).start, 86'400);
    }
    const QByteArray bytes = read_bytes(path(u"whole.mov"_s));
    // The four bytes before the type are the atom's size, so this is where the moov atom begins.
    const qsizetype moov = bytes.indexOf("moov") - 4;
    ASSERT_GT(moov, 0);
    // Cut at the start of moov, inside it, or one byte short of the end, the movie has no whole
    // header and must say so.
    for (const qsizetype cut : {moov, moov + 16, qsizetype(bytes.size() - 1)})
        EXPECT_EQ(movie_header_of(bytes.first(cut)).cause, u"truncated header"_s) << cut;

    EXPECT_EQ(movie_header_of({}).cause, u"empty file"_s);
    // An EXR file is a media file but no movie, so it too is refused.
    EXPECT_EQ(movie_header_of(exr_file({smpte_word(1, 0, 0, 0), FPS(24, 1)})).cause, u"not a movie file"_s);
    const QByteArray others[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n"_ba,
        "ffconcat version 1.0\nfile /etc/hostname\n"_ba,
        QByteArray(4096, 'x'),
    };
    for (const QByteArray& other : others)
        EXPECT_EQ(movie_header_of(other).cause, u"not a movie file"_s) << other.left(20).toStdString();
    FailingBytes failing;
    EXPECT_EQ(read_movie_header(failing).cause, u"cannot read: Input/output error"_s);
}

namespace {

/// The corpus movies' timecode and length, read in the test by walking
/// their QuickTime atoms (moov/trak/mdia/minf/stbl), without libavformat:
/// the tmcd track's first sample, where its chunk offset (stco) points, is
/// the first frame's count; the video track's stts holds its frames.
struct AtomFacts {
    // The 32-bit big-endian value at the first chunk offset of the tmcd track.
    std::optional<std::uint32_t> first_timecode;
    std::optional<std::uint32_t> timecode_fps; ///< the tmcd sample description's frames a second
    // Sum of the sample counts in the video track's stts.
    std::optional<std::int64_t> video_frames;
};

// Reads four bytes at the offset as a big-endian unsigned value; memcpy avoids an unaligned load.
std::uint32_t _be32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return qFromBigEndian(value);
}

// Walks the sibling atoms between begin and end, entering the containers on the way to stbl. The
// handler is passed by value, so each level sees the handler found above it and a track's handler
// does not leak into its siblings' subtrees.
void _walk(const QByteArray& file, qsizetype begin, qsizetype end, QByteArray handler, AtomFacts& facts)
{
    // Stops when fewer than the 8 bytes of an atom header remain.
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = _be32(file, at);
        const QByteArray type = file.mid(at + 4, 4);
        // A size under 8, or one running past its parent, ends the walk at this level instead of
        // stepping outside the atom.
        if (size < 8 || at + size > end)
            return;
        // A new track forgets the previous track's handler.
        if (type == "trak") {
            handler.clear();
        } else if (type == "hdlr" && handler.isEmpty()) {
            handler = file.mid(at + 16, 4); // version and flags, component type, then the subtype
        }
        // Containers are entered with the handler as it stands, so the minf and stbl below mdia
        // see that track's type.
        if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            _walk(file, at + 8, at + size, handler, facts);
        } else if (handler == "tmcd" && type == "stco") {
            // Offset 16 is past the 8-byte atom header, version and flags, and the entry count,
            // where the first chunk offset sits; the value at that offset is the first sample.
            facts.first_timecode = _be32(file, _be32(file, at + 16)); // the first chunk's first sample
        } else if (handler == "tmcd" && type == "stsd") {
            // Version and flags, entry count, then the entry: size, type,
            // reserved (6), data reference (2), reserved (4), flags (4),
            // time scale (4), frame duration (4), frames a second (1).
            facts.timecode_fps = std::uint8_t(file[at + 48]);
        } else if (handler == "vide" && type == "stts") {
            // The entry count is at offset 12 and entries start at 16, 8 bytes each with the
            // sample count first; summing the counts gives the video frames.
            std::int64_t frames = 0;
            for (std::uint32_t entry = 0; entry < _be32(file, at + 12); ++entry)
                frames += _be32(file, at + 16 + 8 * entry);
            facts.video_frames = frames;
        }
        // Stepping by the atom's own size reaches its next sibling.
        at += size;
    }
}

// Starts at the file's top level with no handler; a fact whose atom is not found stays unset.
AtomFacts atom_facts(const QByteArray& file)
{
    AtomFacts facts;
    _walk(file, 0, file.size(), {}, facts);
    return facts;
}

} // namespace

// The corpus holds two movies rendered by an editing system, each with a
// timecode track. Walked by hand (atom_facts, and with a hex dump of the
// files when this test was written): both tmcd tracks count 24 frames a
// second and start at sample value 86,400, 01:00:00:00; the video tracks
// hold 50 and 72 frames.
TEST(CorpusMovies, TimecodeTracksAgreeWithTheirAtoms)
{
    // The macro is joined to the literal at compile time, so an empty KESTRIN_CORPUS_DIR gives a
    // path beginning at /media; the check below skips in that case.
    const QString folder = QStringLiteral(KESTRIN_CORPUS_DIR "/media/otio-aaf-adapter");
    if (QStringLiteral(KESTRIN_CORPUS_DIR).isEmpty() || !QDir(folder).exists())
        GTEST_SKIP() << "no corpus";
    const struct {
        const char* name;
        std::int64_t frames;
    } movies[] = {{"linear_speed_effects_aaf.mov", 50}, {"misc_speed_effects_aaf.mov", 72}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const QString path = folder + u'/' + QString::fromLatin1(movie.name);
        const QByteArray bytes = read_bytes(path);
        const AtomFacts facts = atom_facts(bytes);
        // The hand-walked facts are checked first, so a mismatch further on points at the reader
        // and not at the corpus.
        ASSERT_EQ(facts.first_timecode, 86'400u);
        ASSERT_EQ(facts.timecode_fps, 24u);
        ASSERT_EQ(facts.video_frames, movie.frames);

        const MediaHeader header = read_media_header(path);
        EXPECT_EQ(header.cause, u""_s);
        EXPECT_EQ(header.start, std::int64_t(*facts.first_timecode));
        // The tmcd frames-a-second field gives the rate: 24, with no NTSC or drop-frame flag.
        EXPECT_EQ(header.rate, rate_of(int(*facts.timecode_fps)));
        EXPECT_EQ(header.timecode, (TimecodeLabel{1, 0, 0, 0}));
        EXPECT_FALSE(header.drop_frame);
        EXPECT_EQ(header.length, facts.video_frames);

        // Half a megabyte of pictures; the header and the timecode sample
        // are a few kilobytes of it.
        CountedBytes counted(bytes);
        EXPECT_EQ(read_movie_header(counted).start, 86'400);
        // Under 48 KiB of about half a megabyte: the reader takes the header and the timecode
        // sample, not the pictures.
        EXPECT_LT(counted.read, 48 * 1024) << "of " << bytes.size();
    }
}

// ---- By path

class MediaHeaderByPath : public TemporaryFolderTest {};

TEST_F(MediaHeaderByPath, TheExtensionChoosesTheReader)
{
    const QByteArray exr = exr_file({smpte_word(1, 0, 0, 0), FPS(24, 1)});
    DpxFixture dpx;
    dpx.timecode = smpte_word(1, 0, 0, 0);
    dpx.tv_rate = 25.0f;
    // The same EXR bytes go under three names, so for those files only the extension differs.
    write(u"a.1001.EXR"_s, exr);
    write(u"a.1001.dpx"_s, dpx_file(dpx));
    write(u"a.1001.tif"_s, exr);
    write(u"exr_in_disguise.dpx"_s, exr);
    // An upper-case extension still reads as EXR.
    EXPECT_EQ(read_media_header(path(u"a.1001.EXR"_s)).start, 86'400);
    EXPECT_EQ(read_media_header(path(u"a.1001.dpx"_s)).start, 90'000);
    // A .tif holding EXR bytes is not sniffed: its extension alone says no reader applies.
    EXPECT_EQ(read_media_header(path(u"a.1001.tif"_s)).cause, u"no timecode is read from .tif files"_s);
    // The .dpx name picks the DPX reader, which then refuses the EXR magic.
    EXPECT_EQ(read_media_header(path(u"exr_in_disguise.dpx"_s)).cause, u"not a DPX file"_s);
}

// What cannot be opened is said; a named pipe is not waited on.
TEST_F(MediaHeaderByPath, WhatCannotBeOpened)
{
    // The cause carries the system's error text after "cannot open: ".
    EXPECT_EQ(read_media_header(path(u"missing.exr"_s)).cause, u"cannot open: No such file or directory"_s);
    // A folder named like a movie must be refused as no regular file rather than handed to the
    // movie reader.
    QDir(dir_.path()).mkdir(u"folder.mov"_s);
    EXPECT_EQ(read_media_header(path(u"folder.mov"_s)).cause,
              u"cannot open: it is a folder, not a regular file"_s);
    const QString pipe = path(u"pipe.dpx"_s);
    // Opening a FIFO for reading can block until a writer comes; the expected cause names the pipe
    // as no regular file.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(read_media_header(pipe).cause, u"cannot open: it is a named pipe, not a regular file"_s);
}
