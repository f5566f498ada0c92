#pragma once

// What the media header fuzz targets check of the EXR, DPX and movie
// readers: any bytes give a header, never a crash or an exception; the
// start is known exactly when there is no cause, and then it is the count
// of the header's own label at its own rate, within a day; a length is
// never negative. A DPX header is its first 2,048 bytes: what follows them
// changes nothing.

#include "fuzz/fuzz_support.h"

#include "files/media_header.h"
#include "records/frame_count.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace kestrin::fuzz {

namespace media_properties {

inline QString _shown(const MediaHeader& header)
{
    return QStringLiteral("cause \u201C%1\u201D, start %2, length %3")
        .arg(header.cause, header.start ? QString::number(*header.start) : QStringLiteral("none"),
             header.length ? QString::number(*header.length) : QStringLiteral("none"));
}

inline void _check(const MediaHeader& header)
{
    KESTRIN_FUZZ_CHECK(header.start.has_value() == header.cause.isEmpty(), _shown(header));
    if (header.start) {
        KESTRIN_FUZZ_CHECK(header.timecode && header.rate, _shown(header));
        const FrameCountMode mode = header.drop_frame ? FrameCountMode::drop : FrameCountMode::non_drop;
        KESTRIN_FUZZ_CHECK(header.rate->drop_frame() == header.drop_frame, _shown(header));
        const FrameCount count = count_label(*header.timecode, *header.rate, mode);
        KESTRIN_FUZZ_CHECK(count && count.frames == *header.start, _shown(header));
        KESTRIN_FUZZ_CHECK(*header.start >= 0 && *header.start < frames_per_day(*header.rate, mode), _shown(header));
    }
    if (header.length)
        KESTRIN_FUZZ_CHECK(*header.length >= 0, _shown(header));
}

inline MediaHeader _read(MediaHeader (*reader)(HeaderBytes&), const std::uint8_t* data, std::size_t size)
{
    HeaderBytesInMemory bytes(QByteArrayView(data, qsizetype(size)));
    return reader(bytes);
}

} // namespace media_properties

inline void check_exr_header_input(const std::uint8_t* data, std::size_t size)
{
    media_properties::_check(media_properties::_read(read_exr_header, data, size));
}

inline void check_dpx_header_input(const std::uint8_t* data, std::size_t size)
{
    const MediaHeader header = media_properties::_read(read_dpx_header, data, size);
    media_properties::_check(header);
    if (size > 2048) {
        const MediaHeader headers_alone = media_properties::_read(read_dpx_header, data, 2048);
        KESTRIN_FUZZ_CHECK(headers_alone.cause == header.cause && headers_alone.start == header.start
                               && headers_alone.rate == header.rate,
                           media_properties::_shown(header) + QStringLiteral(" / ")
                               + media_properties::_shown(headers_alone));
    }
}

inline void check_movie_header_input(const std::uint8_t* data, std::size_t size)
{
    media_properties::_check(media_properties::_read(read_movie_header, data, size));
}

} // namespace kestrin::fuzz
