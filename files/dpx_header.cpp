// A DPX header read by its published layout (SMPTE 268M), since no packaged
// library reads one without decoding its picture. Of its 2,048 bytes of
// headers only a few fields matter here:
//      0  magic "SDPX" (big-endian fields) or "XPDS" (little-endian)
//      4  offset of the image data          16  file size
//     24  generic header size (1664)        28  industry header size (384)
//   1664  film header (256 bytes): frame rate at 1724
//   1920  television header (128 bytes): SMPTE timecode at 1920, frame rate at 1940
// A field every bit of which is set is one the writer left undefined. Every
// size and offset is checked against the others and against the bytes
// there are, so that a header that lies is said, not believed.

#include "files/media_header.h"
#include "files/media_header_parts.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace kestrin {

namespace {

constexpr std::uint32_t UNDEFINED = 0xFFFFFFFF;
constexpr std::int64_t FILE_HEADER_END = 768;
constexpr std::uint32_t GENERIC_HEADER_SIZE = 1664;
constexpr std::uint32_t FILM_HEADER_SIZE = 256;
constexpr std::uint32_t INDUSTRY_HEADER_SIZE = 384; // film and television
constexpr std::int64_t FILM_FRAME_RATE_AT = 1724;
constexpr std::int64_t TV_TIMECODE_AT = 1920;
constexpr std::int64_t TV_FRAME_RATE_AT = 1940;
constexpr std::int64_t HEADERS_END = GENERIC_HEADER_SIZE + INDUSTRY_HEADER_SIZE;

/// The first bytes of a DPX file, read in its byte order.
class Fields {
public:
    Fields(const unsigned char* bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

    std::uint32_t u32(std::int64_t at) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_ + at, sizeof value);
        return big_endian_ ? qFromBigEndian(value) : qFromLittleEndian(value);
    }

    float r32(std::int64_t at) const { return std::bit_cast<float>(u32(at)); }

private:
    const unsigned char* bytes_;
    bool big_endian_;
};

/// Whether a frame-rate field says anything: undefined (all bits set, a NaN;
/// some writers use infinity) and 0 are what writers leave in a field they
/// do not fill.
bool _stated(float rate) { return std::isfinite(rate) && rate != 0.0f; }

} // namespace

MediaHeader read_dpx_header(HeaderBytes& bytes)
{
    std::array<unsigned char, HEADERS_END> head{};
    const std::int64_t got = bytes.read_at(0, head.data(), std::int64_t(head.size()));
    if (got < 0)
        return media::only_cause(media::unreadable(bytes));
    if (got == 0)
        return media::only_cause(QStringLiteral("empty file"));
    const std::size_t magic_bytes = std::size_t(std::min<std::int64_t>(got, 4));
    const bool big_endian = std::memcmp(head.data(), "SDPX", magic_bytes) == 0;
    if (!big_endian && std::memcmp(head.data(), "XPDS", magic_bytes) != 0)
        return media::only_cause(QStringLiteral("not a DPX file"));
    if (got < FILE_HEADER_END)
        return media::only_cause(QStringLiteral("truncated header"));

    const Fields fields(head.data(), big_endian);
    const std::uint32_t data_offset = fields.u32(4);
    const std::uint32_t file_size = fields.u32(16);
    const std::uint32_t generic_size = fields.u32(24);
    const std::uint32_t industry_size = fields.u32(28);

    // Which industry headers there are: as the file says, or, where it left
    // the size undefined, as far as the image data leaves room for them.
    bool film = false;
    bool television = false;
    if (industry_size != UNDEFINED) {
        if (industry_size != 0 && industry_size < FILM_HEADER_SIZE)
            return media::only_cause(
                media::impossible(QStringLiteral("an industry header of %1 bytes").arg(industry_size)));
        film = industry_size >= FILM_HEADER_SIZE;
        television = industry_size >= INDUSTRY_HEADER_SIZE;
    } else {
        film = data_offset == UNDEFINED || data_offset >= TV_TIMECODE_AT;
        television = data_offset == UNDEFINED || data_offset >= HEADERS_END;
    }
    if (!film)
        return media::only_cause(QStringLiteral("no timecode"));
    if (generic_size != UNDEFINED && generic_size != GENERIC_HEADER_SIZE)
        return media::only_cause(
            media::impossible(QStringLiteral("a generic header of %1 bytes").arg(generic_size)));
    const std::int64_t headers_end = television ? HEADERS_END : GENERIC_HEADER_SIZE + FILM_HEADER_SIZE;
    if (data_offset != UNDEFINED && data_offset < headers_end)
        return media::only_cause(
            media::impossible(QStringLiteral("image data at byte %1, inside its headers").arg(data_offset)));
    if (file_size != UNDEFINED && file_size < headers_end)
        return media::only_cause(
            media::impossible(QStringLiteral("a file of %1 bytes, smaller than its headers").arg(file_size)));
    if (file_size != UNDEFINED && data_offset != UNDEFINED && file_size < data_offset)
        return media::only_cause(media::impossible(
            QStringLiteral("a file of %1 bytes with image data at byte %2").arg(file_size).arg(data_offset)));
    if (got < headers_end)
        return media::only_cause(QStringLiteral("truncated header"));

    MediaHeader header;
    if (television) {
        const std::uint32_t word = fields.u32(TV_TIMECODE_AT);
        QString problem;
        if (word == UNDEFINED) {
            // no timecode: settle() says so
        } else if (const std::optional<media::SmpteTime> time = media::decode_smpte_time(word, problem)) {
            header.timecode = time->label;
            header.drop_frame = time->drop_frame;
        } else {
            header.cause = problem;
        }
    }
    // The television header's rate is the timecode's; the film header's
    // stands in where the television header gives none.
    const float tv_rate = television ? fields.r32(TV_FRAME_RATE_AT) : 0.0f;
    const float rate = _stated(tv_rate) ? tv_rate : fields.r32(FILM_FRAME_RATE_AT);
    if (_stated(rate)) {
        header.rate = frame_rate_of_fps(rate);
        if (!header.rate && header.cause.isEmpty())
            header.cause = media::rate_cause(QStringLiteral("%1 fps").arg(double(rate)), rate > 0);
    }
    media::settle(header);
    return header;
}

} // namespace kestrin
