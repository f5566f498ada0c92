#pragma once

// What one delivered file says of its frames, read from its header alone:
// the timecode of its first frame, the rate it counts in and, for a movie,
// how many frames it holds. Pictures are never decoded and nothing past the
// header is read: a delivery's sequence is known by the first of its
// frames, and a movie's header lies at its start or its end.
//   EXR     the timeCode and framesPerSecond attributes (OpenEXR's C core)
//   DPX     the television header's timecode and frame rate, the film
//           header's frame rate (the published layout, read by hand)
//   movies  QuickTime (.mov, .mp4, .m4v) and MXF: the timecode track's
//           first timecode, the video's rate and length (libavformat)

#include "records/frame_count.h"
#include "records/frame_rate.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrin {

/// @brief What a header says of its frames. A field the header does not
/// give, or gives as a value that cannot be, is absent, and `cause` says
/// why the start is not known.
struct MediaHeader {
    /// The first frame's timecode, as the header writes it.
    std::optional<TimecodeLabel> timecode;
    /// Whether the header counts its timecode drop-frame.
    bool drop_frame = false;
    /// The rate the header gives, counted drop-frame when it says so.
    std::optional<FrameRate> rate;
    /// The timecode as a frame count at `rate`: known when both are.
    std::optional<std::int64_t> start;
    /// The frames the file holds, where its format says so (movies).
    std::optional<std::int64_t> length;
    /// Why `start` is not known, in words: "no timecode", "no frame rate",
    /// "not an EXR file", "truncated header", "cannot open: …", "header
    /// says …, which cannot be"; empty when it is known.
    QString cause;
};

/// @brief Where a header's bytes come from: a file, or bytes in memory (the
/// tests, the fuzz targets). The readers ask for what they need and never
/// more than the header.
class HeaderBytes {
public:
    virtual ~HeaderBytes() = default;

    /// @brief Reads up to @p size bytes at @p offset into @p into; gives the
    /// bytes read (fewer only at the end), or -1 when reading failed
    /// (failure() then says why).
    virtual std::int64_t read_at(std::int64_t offset, void* into, std::int64_t size) = 0;

    /// @brief The bytes there are in all.
    virtual std::int64_t size() const = 0;

    /// @brief Why the last read failed; empty when none did.
    virtual QString failure() const { return {}; }
};

/// @brief Bytes in memory, read as a file would be.
class HeaderBytesInMemory : public HeaderBytes {
public:
    explicit HeaderBytesInMemory(QByteArrayView bytes) : bytes_(bytes) {}
    std::int64_t read_at(std::int64_t offset, void* into, std::int64_t size) override;
    std::int64_t size() const override { return bytes_.size(); }

private:
    QByteArrayView bytes_;
};

/// @brief The header of the file at @p path, read by the kind its
/// extension names (any case): exr, dpx, or mov, mp4, m4v and mxf. Any
/// other kind has the cause "no timecode is read from ." and its extension.
/// Only a regular file is opened (links followed), without waiting on it.
/// Never throws for what the file holds: every failure is a cause.
MediaHeader read_media_header(const QString& path);

/// @brief The header of an EXR file: timeCode (its drop-frame flag
/// included) and framesPerSecond of its first part.
MediaHeader read_exr_header(HeaderBytes& bytes);

/// @brief The header of a DPX file, in the byte order its magic says: the
/// television header's timecode and rate, else the film header's rate.
MediaHeader read_dpx_header(HeaderBytes& bytes);

/// @brief The header of a QuickTime or MXF movie: the timecode track's
/// first timecode, the rate it counts in, and the video's frames.
MediaHeader read_movie_header(HeaderBytes& bytes);

} // namespace kestrin
