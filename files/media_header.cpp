/*
 * Reads the start timecode, frame rate and drop-frame flag from the header of an image or movie
 * file. read_media_header picks a reader by the name's extension, opens the file without blocking
 * and refuses what is not a regular file. It then hands the reader a HeaderBytesOfFile, which the
 * reader reads piece by piece at offsets. The media helpers build the causes that readers return.
 * settle finishes every header: the first cause set is kept, drop frame changes the rate, and a
 * start frame is counted only when nothing is wrong.
 */
#include "files/media_header.h"

#include "common/file_kind.h"
#include "common/native_path.h"
#include "files/media_header_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrin {

namespace {

QString _system_reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// An open regular file, read with pread: the readers ask for pieces at
/// offsets, never for the whole.
class HeaderBytesOfFile : public HeaderBytes {
public:
    // Takes ownership of fd. Copying is deleted so that the descriptor is closed once, by the
    // destructor.
    HeaderBytesOfFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    HeaderBytesOfFile(const HeaderBytesOfFile&) = delete;
    HeaderBytesOfFile& operator=(const HeaderBytesOfFile&) = delete;
    ~HeaderBytesOfFile() override { ::close(fd_); }

    // Loops until size bytes are read or the file ends. EINTR retries, and an error keeps the
    // system's words for failure() and returns -1. A short count means the end.
    std::int64_t read_at(std::int64_t offset, void* into, std::int64_t size) override
    {
        std::int64_t done = 0;
        while (done < size) {
            // pread leaves the file position alone, so readers can jump between offsets in any
            // order.
            const ssize_t got = ::pread(fd_, static_cast<char*>(into) + done, std::size_t(size - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failure_ = _system_reason(errno);
                return -1;
            }
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

    std::int64_t size() const override { return size_; }
    QString failure() const override { return failure_; }

private:
    int fd_;
    std::int64_t size_;
    QString failure_;
};

/// The extension of the last name of @p path, lower case, without the dot.
QString _extension_of(const QString& path)
{
    // "/shots/A.EXR" gives "exr". For "/shots/.exr" the dot sits at slash + 1, and for "/a.b/c" it
    // lies before the slash; both give an empty extension.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return {};
    return path.mid(dot + 1).toLower();
}

} // namespace

// With 10 bytes, offset 8 and size 4, two bytes are copied and 2 is returned. An offset at or past
// the end gives 0, and a negative argument gives -1.
std::int64_t HeaderBytesInMemory::read_at(std::int64_t offset, void* into, std::int64_t size)
{
    if (offset < 0 || size < 0)
        return -1;
    if (offset >= bytes_.size())
        return 0;
    const std::int64_t count = std::min<std::int64_t>(size, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, std::size_t(count));
    return count;
}

MediaHeader read_media_header(const QString& path)
{
    const QString extension = _extension_of(path);
    MediaHeader (*reader)(HeaderBytes&) = nullptr;
    if (extension == u"exr")
        reader = read_exr_header;
    else if (extension == u"dpx")
        reader = read_dpx_header;
    else if (extension == u"mov" || extension == u"mp4" || extension == u"m4v" || extension == u"mxf")
        reader = read_movie_header;
    else
        return media::only_cause(QStringLiteral("no timecode is read from .%1 files").arg(extension));

    // Not blocking: a named pipe in a delivery would wait for a writer.
    int fd = -1;
    do
        fd = ::open(native_path(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return media::only_cause(QStringLiteral("cannot open: %1").arg(_system_reason(errno)));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return media::only_cause(QStringLiteral("cannot open: %1").arg(_system_reason(error)));
    }
    // Any mode that file_kind_words has words for is refused, and those words name it.
    if (const std::optional<QString> kind = file_kind_words(status.st_mode)) {
        ::close(fd);
        return media::only_cause(QStringLiteral("cannot open: it is %1, not a regular file").arg(*kind));
    }
    // From here the descriptor belongs to bytes and is closed when the reader returns.
    HeaderBytesOfFile bytes(fd, std::int64_t(status.st_size));
    return reader(bytes);
}

namespace media {

// Each field packs binary-coded decimal digits: units in 4 bits at the shift, tens in the next
// tens_bits bits. For example, 0x10203040 decodes to 10:20:30:00 with the drop-frame bit set.
std::optional<SmpteTime> decode_smpte_time(std::uint32_t word, QString& problem)
{
    // Each field: its units digit, its tens digit of so many bits.
    struct Field {
        int shift;
        int tens_bits;
    };
    constexpr Field FIELDS[] = {{24, 2}, {16, 3}, {8, 3}, {0, 2}}; // hours, minutes, seconds, frames
    int values[4] = {};
    bool digits_ok = true;
    QString shown;
    for (int at = 0; at < 4; ++at) {
        const unsigned units = (word >> FIELDS[at].shift) & 0xF;
        const unsigned tens = (word >> (FIELDS[at].shift + 4)) & ((1u << FIELDS[at].tens_bits) - 1);
        // Tens cannot exceed their bit width, so only units are checked. The shown digits are hex,
        // so a units nibble of 11 shows as "B".
        digits_ok = digits_ok && units <= 9;
        values[at] = int(tens * 10 + units);
        if (at > 0)
            shown += u':';
        shown += QString::number(tens, 16).toUpper() + QString::number(units, 16).toUpper();
    }
    if (!digits_ok) {
        problem = impossible(QStringLiteral("timecode %1").arg(shown));
        return std::nullopt;
    }
    // Bit 0x40 lies just above the frames' two tens bits.
    return SmpteTime{{values[0], values[1], values[2], values[3]}, (word & 0x40) != 0};
}

MediaHeader only_cause(QString cause)
{
    MediaHeader header;
    header.cause = std::move(cause);
    return header;
}

QString unreadable(const HeaderBytes& bytes) { return QStringLiteral("cannot read: %1").arg(bytes.failure()); }

QString impossible(const QString& what) { return QStringLiteral("header says %1, which cannot be").arg(what); }

QString rate_cause(const QString& what, bool positive)
{
    if (!positive)
        return impossible(what);
    return QStringLiteral("header says %1, which no timecode counts in").arg(what);
}

// A drop-frame header takes the rate's drop counting. Without one, the rate is removed, with its
// own cause unless one is set. After that the first cause stands, a missing timecode is reported
// before a missing rate, and start is set only when the label counts.
void settle(MediaHeader& header)
{
    if (header.rate && header.drop_frame) {
        if (const std::optional<FrameRate> counted = header.rate->counted(FrameCountMode::drop)) {
            header.rate = counted;
        } else {
            if (header.cause.isEmpty())
                header.cause =
                    impossible(QStringLiteral("a drop-frame timecode at %1 fps").arg(frame_rate_text(*header.rate)));
            header.rate.reset();
        }
    }
    if (!header.cause.isEmpty())
        return;
    if (!header.timecode) {
        header.cause = QStringLiteral("no timecode");
        return;
    }
    if (!header.rate) {
        header.cause = QStringLiteral("no frame rate");
        return;
    }
    const FrameCountMode mode = header.drop_frame ? FrameCountMode::drop : FrameCountMode::non_drop;
    const FrameCount count = count_label(*header.timecode, *header.rate, mode);
    if (!count) {
        // The counter's own problem is appended in parentheses.
        header.cause = impossible(QStringLiteral("timecode %1").arg(timecode_text(*header.timecode, *header.rate, mode)))
            + QStringLiteral(" (%1)").arg(count.problem);
        return;
    }
    header.start = count.frames;
}

} // namespace media

} // namespace kestrin
