#pragma once

// Small media files with known headers, made where they are needed (the
// header tests, the benchmark): an EXR written with OpenEXR's C core, a DPX
// laid out by hand, a QuickTime movie written with libavformat, its
// pictures a few bytes of nothing (headers are all that is read).

#include "common/native_path.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <openexr.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin::test {

/// @brief The SMPTE timecode word of hh:mm:ss:ff (binary-coded decimal,
/// frames in the lowest byte), with the drop-frame flag (bit 6).
constexpr std::uint32_t smpte_word(int hours, int minutes, int seconds, int frames, bool drop_frame = false)
{
    const auto bcd = [](int value) { return std::uint32_t((value / 10) << 4 | (value % 10)); };
    return bcd(hours) << 24 | bcd(minutes) << 16 | bcd(seconds) << 8 | bcd(frames) | (drop_frame ? 0x40u : 0u);
}

struct ExrFixture {
    std::optional<std::uint32_t> timecode{};           ///< the timeCode attribute's time word
    std::optional<exr_attr_rational_t> fps{};          ///< framesPerSecond
    std::optional<std::string> timecode_as_string{};   ///< a timeCode of type string instead
    int size = 1;                                      ///< width and height
};

/// @brief A square scanline EXR, uncompressed, with the attributes
/// @p fixture names.
inline QByteArray exr_file(const ExrFixture& fixture)
{
    QByteArray out;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.user_data = &out;
    init.write_fn = [](exr_const_context_t, void* user_data, const void* bytes, uint64_t size, uint64_t offset,
                       exr_stream_error_func_ptr_t) -> int64_t {
        auto* written = static_cast<QByteArray*>(user_data);
        if (written->size() < qsizetype(offset + size))
            written->resize(qsizetype(offset + size));
        std::memcpy(written->data() + offset, bytes, size);
        return int64_t(size);
    };
    init.error_handler_fn = [](exr_const_context_t, exr_result_t, const char*) {};
    exr_context_t context = nullptr;
    const auto check = [&](exr_result_t result, const char* step) {
        if (result != EXR_ERR_SUCCESS) {
            exr_finish(&context);
            throw std::runtime_error(std::string("writing the EXR fixture: ") + step);
        }
    };
    check(exr_start_write(&context, "fixture.exr", EXR_WRITE_FILE_DIRECTLY, &init), "start");
    int part = 0;
    check(exr_add_part(context, "main", EXR_STORAGE_SCANLINE, &part), "part");
    check(exr_initialize_required_attr_simple(context, part, fixture.size, fixture.size, EXR_COMPRESSION_NONE),
          "attributes");
    check(exr_add_channel(context, part, "Y", EXR_PIXEL_HALF, EXR_PERCEPTUALLY_LOGARITHMIC, 1, 1), "channel");
    if (fixture.timecode) {
        const exr_attr_timecode_t timecode{*fixture.timecode, 0};
        check(exr_attr_set_timecode(context, part, "timeCode", &timecode), "timeCode");
    }
    if (fixture.timecode_as_string)
        check(exr_attr_set_string(context, part, "timeCode", fixture.timecode_as_string->c_str()), "timeCode text");
    if (fixture.fps)
        check(exr_attr_set_rational(context, part, "framesPerSecond", &*fixture.fps), "framesPerSecond");
    check(exr_write_header(context), "header");
    const std::vector<std::uint16_t> line(std::size_t(fixture.size), 0x3C00); // 1.0 as a half float
    for (int y = 0; y < fixture.size; ++y)
        check(exr_write_scanline_chunk(context, part, y, line.data(), line.size() * sizeof line[0]), "line");
    check(exr_finish(&context), "finish");
    return out;
}

/// @brief The fields of a DPX file's headers that the reader looks at.
struct DpxFixture {
    static constexpr std::uint32_t UNDEFINED = 0xFFFFFFFF;
    bool big_endian = true;
    std::uint32_t data_offset = 2048;
    std::optional<std::uint32_t> file_size; ///< the data offset and 16 bytes of image when absent
    std::uint32_t generic_size = 1664;
    std::uint32_t industry_size = 384;
    std::uint32_t timecode = UNDEFINED;
    float tv_rate = std::bit_cast<float>(UNDEFINED);
    float film_rate = std::bit_cast<float>(UNDEFINED);
};

/// @brief A DPX file laid out as its published layout says: the file,
/// image and orientation headers, the film and television headers, then
/// 16 bytes of image. Fields it does not set are undefined (all bits set).
inline QByteArray dpx_file(const DpxFixture& fixture)
{
    // The image starts at the data offset where that lies near; a header
    // that says it lies far off is followed by 16 bytes all the same.
    const std::uint32_t image_at = fixture.data_offset >= 2048 && fixture.data_offset <= 65536 ? fixture.data_offset : 2048;
    const std::uint32_t size = fixture.file_size.value_or(fixture.data_offset + 16);
    QByteArray out(qsizetype(image_at + 16), '\xFF');
    const auto put32 = [&](int at, std::uint32_t value) {
        value = fixture.big_endian ? qToBigEndian(value) : qToLittleEndian(value);
        std::memcpy(out.data() + at, &value, sizeof value);
    };
    const auto put16 = [&](int at, std::uint16_t value) {
        value = fixture.big_endian ? qToBigEndian(value) : qToLittleEndian(value);
        std::memcpy(out.data() + at, &value, sizeof value);
    };
    std::memcpy(out.data(), fixture.big_endian ? "SDPX" : "XPDS", 4);
    put32(4, fixture.data_offset);
    std::memcpy(out.data() + 8, "V2.0\0\0\0\0", 8);
    put32(16, size);
    put32(24, fixture.generic_size);
    put32(28, fixture.industry_size);
    put32(32, 0); // no user data
    std::memset(out.data() + 36, 0, 100 + 24 + 100 + 200 + 200); // names, date, creator, project, copyright
    put16(768, 0);  // orientation
    put16(770, 1);  // one image element
    put32(772, 1);  // 1 pixel a line
    put32(776, 1);  // 1 line
    put32(1724, std::bit_cast<std::uint32_t>(fixture.film_rate));
    put32(1920, fixture.timecode);
    put32(1940, std::bit_cast<std::uint32_t>(fixture.tv_rate));
    std::memset(out.data() + image_at, 0, 16);
    return out;
}

struct MovieFixture {
    AVRational rate{24, 1};
    const char* timecode = "01:00:00:00"; ///< none when null
    int frames = 10;
    const char* format = "mov";           ///< or "mxf"
};

/// @brief Writes a QuickTime or MXF movie of @p fixture.frames frames (a
/// few bytes each, never decoded; their codec one that each writer takes
/// without looking into the frames) at @p path, with its timecode when it
/// has one. Gives an empty text on success, else what failed.
inline std::string write_movie(const QString& path, const MovieFixture& fixture)
{
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, fixture.format, nullptr) < 0)
        return std::string("no writer of ") + fixture.format;
    const auto fail = [&](const char* step) {
        if (output->pb != nullptr)
            avio_closep(&output->pb);
        avformat_free_context(output);
        return std::string("writing the movie fixture: ") + step;
    };
    AVStream* video = avformat_new_stream(output, nullptr);
    if (video == nullptr)
        return fail("stream");
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = std::strcmp(fixture.format, "mxf") == 0 ? AV_CODEC_ID_JPEG2000 : AV_CODEC_ID_MJPEG;
    video->codecpar->width = 16;
    video->codecpar->height = 16;
    video->time_base = av_inv_q(fixture.rate);
    video->avg_frame_rate = fixture.rate;
    if (fixture.timecode != nullptr)
        av_dict_set(&video->metadata, "timecode", fixture.timecode, 0);
    if (avio_open(&output->pb, native_path(path).constData(), AVIO_FLAG_WRITE) < 0)
        return fail("open");
    if (avformat_write_header(output, nullptr) < 0)
        return fail("header");
    AVPacket* packet = av_packet_alloc();
    for (int frame = 0; frame < fixture.frames; ++frame) {
        if (av_new_packet(packet, 64) < 0)
            break;
        std::memset(packet->data, 0, 64);
        packet->stream_index = 0;
        packet->pts = packet->dts = av_rescale_q(frame, av_inv_q(fixture.rate), video->time_base);
        packet->duration = av_rescale_q(1, av_inv_q(fixture.rate), video->time_base);
        packet->flags |= AV_PKT_FLAG_KEY;
        if (av_interleaved_write_frame(output, packet) < 0) {
            av_packet_free(&packet);
            return fail("frame");
        }
    }
    av_packet_free(&packet);
    if (av_write_trailer(output) < 0)
        return fail("trailer");
    avio_closep(&output->pb);
    avformat_free_context(output);
    return {};
}

} // namespace kestrin::test
