// A movie's header read with libavformat. Opening the input reads the
// container's own description (QuickTime's moov atom, MXF's header
// metadata) and, for a QuickTime timecode track, its first sample, four
// bytes; avformat_find_stream_info is never called, since it decodes
// frames to learn what the header already says.
//
// The bytes come through our own reader, never a file name libavformat
// opens: a name is a URL to it ("concat:", "http:"), and some formats open
// what their content names (playlists, references). Only the QuickTime and
// MXF readers may run, and any nested open is refused, so the content of a
// file cannot make it read anything else.

#include "files/media_header.h"
#include "files/media_header_parts.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace kestrin {

namespace {

// libavformat's readers take a little more than one atom's probe to tell
// a QuickTime file; an MXF file may start with up to 64 KiB of run-in.
constexpr int PROBE_BYTES = 128 * 1024;
constexpr int BUFFER_BYTES = 16 * 1024;
constexpr const char* MOVIE_FORMATS = "mov,mxf";

/// What the reader's callbacks see and leave behind.
struct Stream {
    HeaderBytes* bytes = nullptr;
    std::int64_t position = 0;
    bool reached_end = false; ///< a read asked for bytes past the end
    bool failed = false;
};

int _read(void* opaque, uint8_t* into, int size)
{
    auto* stream = static_cast<Stream*>(opaque);
    const std::int64_t got = stream->bytes->read_at(stream->position, into, size);
    if (got < 0) {
        stream->failed = true;
        return AVERROR(EIO);
    }
    if (got < size)
        stream->reached_end = true;
    if (got == 0)
        return AVERROR_EOF;
    stream->position += got;
    return int(got);
}

int64_t _seek(void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<Stream*>(opaque);
    const std::int64_t size = stream->bytes->size();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR:
        if (offset > INT64_MAX - stream->position)
            return AVERROR(EINVAL);
        offset += stream->position;
        break;
    case SEEK_END:
        if (offset > INT64_MAX - size)
            return AVERROR(EINVAL);
        offset += size;
        break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    stream->position = offset;
    return offset;
}

int _refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Standard error belongs to the command's own lines.
void _silence_libav()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct IoCloser {
    void operator()(AVIOContext* io) const
    {
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

/// Whether @p format is one of the movie readers allowed.
bool _is_movie_format(const AVInputFormat* format)
{
    return format != nullptr && av_match_list(format->name, MOVIE_FORMATS, ',') > 0;
}

/// The first video stream that is a picture sequence (not a cover image).
const AVStream* _video_of(const AVFormatContext* format)
{
    for (unsigned at = 0; at < format->nb_streams; ++at) {
        const AVStream* stream = format->streams[at];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

bool _usable(AVRational rate) { return rate.num > 0 && rate.den > 0; }

/// The frame rate of @p stream as the header gives it. An MXF reader sets
/// neither rate while it only opens the file (avformat_find_stream_info
/// would, from the frames): a stream there counts in edit units, whose
/// rate is its time base turned over.
AVRational _rate_of(const AVFormatContext* format, const AVStream* stream)
{
    if (_usable(stream->avg_frame_rate))
        return stream->avg_frame_rate;
    if (_usable(stream->r_frame_rate))
        return stream->r_frame_rate;
    if (av_match_list(format->iformat->name, "mxf", ',') > 0 && _usable(stream->time_base))
        return av_inv_q(stream->time_base);
    return AVRational{0, 1};
}

/// The frames @p video holds: its count of samples where the container
/// keeps one (QuickTime), else its duration at its rate (MXF).
std::optional<std::int64_t> _length_of(const AVFormatContext* format, const AVStream* video)
{
    if (video == nullptr)
        return std::nullopt;
    if (video->nb_frames > 0)
        return video->nb_frames;
    const AVRational rate = _rate_of(format, video);
    if (!_usable(rate))
        return std::nullopt;
    std::int64_t frames = -1;
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0 && _usable(video->time_base))
        frames = av_rescale_q(video->duration, video->time_base, av_inv_q(rate));
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        frames = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate));
    if (frames < 0)
        return std::nullopt;
    return frames;
}

/// Where the first timecode stands and the rate it counts in: a timecode
/// track's own rate where it has one, else the video's.
struct TimecodeFound {
    QString text;
    AVRational rate{0, 1};
};

std::optional<TimecodeFound> _timecode_of(const AVFormatContext* format, const AVStream* video)
{
    const AVRational video_rate = video != nullptr ? _rate_of(format, video) : AVRational{0, 1};
    const auto found_in = [&](const AVDictionary* metadata, AVRational rate) -> std::optional<TimecodeFound> {
        const AVDictionaryEntry* entry = av_dict_get(metadata, "timecode", nullptr, 0);
        if (entry == nullptr || entry->value == nullptr)
            return std::nullopt;
        return TimecodeFound{QString::fromUtf8(entry->value), _usable(rate) ? rate : video_rate};
    };
    // A timecode track first: the tag a video stream carries is copied
    // from one.
    for (unsigned at = 0; at < format->nb_streams; ++at) {
        const AVStream* stream = format->streams[at];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_DATA)
            if (std::optional<TimecodeFound> found = found_in(stream->metadata, _rate_of(format, stream)))
                return found;
    }
    if (video != nullptr)
        if (std::optional<TimecodeFound> found = found_in(video->metadata, video_rate))
            return found;
    return found_in(format->metadata, video_rate);
}

/// Whether a QuickTime file's moov atom, its header, runs past the end of
/// the file. libavformat reads a cut moov as far as it goes and gives what
/// it found there, so a header cut before its timecode track would read as
/// one without a timecode. Only the top-level atoms are looked at, a few
/// bytes each.
bool _moov_cut_short(HeaderBytes& bytes)
{
    constexpr int MOST_ATOMS = 4096; // a file of more is no movie a delivery holds
    const std::int64_t size = bytes.size();
    std::int64_t at = 0;
    for (int atoms = 0; atoms < MOST_ATOMS && at + 8 <= size; ++atoms) {
        unsigned char head[16] = {};
        if (bytes.read_at(at, head, sizeof head) < 8)
            return false;
        std::int64_t atom_size = std::int64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (atom_size == 1) {
            // A 64-bit size follows the type.
            atom_size = 0;
            for (int byte = 8; byte < 16; ++byte)
                atom_size = atom_size << 8 | head[byte];
            if (atom_size < 0)
                return false;
        } else if (atom_size == 0) {
            atom_size = size - at; // to the end of the file
        }
        if (atom_size < 8)
            return false;
        if (atom_size > size - at)
            return std::memcmp(head + 4, "moov", 4) == 0;
        at += atom_size;
    }
    return false;
}

} // namespace

MediaHeader read_movie_header(HeaderBytes& bytes)
{
    _silence_libav();
    if (bytes.size() == 0)
        return media::only_cause(QStringLiteral("empty file"));

    Stream stream;
    stream.bytes = &bytes;
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_BYTES));
    if (buffer == nullptr)
        throw std::bad_alloc();
    std::unique_ptr<AVIOContext, IoCloser> io(
        avio_alloc_context(buffer, BUFFER_BYTES, 0, &stream, _read, nullptr, _seek));
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }

    const AVInputFormat* format_found = nullptr;
    const int probed = av_probe_input_buffer2(io.get(), &format_found, "", nullptr, 0, PROBE_BYTES);
    if (stream.failed)
        return media::only_cause(media::unreadable(bytes));
    if (probed < 0 || !_is_movie_format(format_found))
        return media::only_cause(QStringLiteral("not a movie file"));

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        throw std::bad_alloc();
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = _refuse_nested_open;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", MOVIE_FORMATS, 0);
    // On failure avformat_open_input frees the context itself; it leaves
    // in the options those it did not take.
    const int opened = avformat_open_input(&raw, nullptr, format_found, &options);
    av_dict_free(&options);
    if (opened < 0) {
        if (stream.failed)
            return media::only_cause(media::unreadable(bytes));
        if (stream.reached_end)
            return media::only_cause(QStringLiteral("truncated header"));
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, reason, sizeof reason);
        return media::only_cause(QStringLiteral("damaged header: %1").arg(QString::fromUtf8(reason)));
    }
    const std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (av_match_list(format_found->name, "mov", ',') > 0 && _moov_cut_short(bytes))
        return media::only_cause(QStringLiteral("truncated header"));

    MediaHeader header;
    const AVStream* video = _video_of(format.get());
    header.length = _length_of(format.get(), video);
    if (const std::optional<TimecodeFound> found = _timecode_of(format.get(), video)) {
        header.rate = frame_rate_of_fraction(found->rate.num, found->rate.den);
        // libavformat writes a drop-frame timecode with ";" before the frames.
        header.drop_frame = found->text.contains(u';');
        if (const std::optional<TimecodeLabel> label = parse_timecode_label(found->text, header.rate.value_or(FrameRate())))
            header.timecode = label;
        else
            header.cause = media::impossible(QStringLiteral("timecode \u201C%1\u201D").arg(found->text));
        if (!header.rate && header.cause.isEmpty() && _usable(found->rate))
            header.cause = media::rate_cause(QStringLiteral("%1/%2 fps").arg(found->rate.num).arg(found->rate.den), true);
    } else if (video != nullptr) {
        const AVRational rate = _rate_of(format.get(), video);
        if (_usable(rate))
            header.rate = frame_rate_of_fraction(rate.num, rate.den);
    }
    media::settle(header);
    return header;
}

} // namespace kestrin
