// An EXR header read with OpenEXR's C core: exr_start_read parses the
// header (every part's attributes) and stops there; the offset tables and
// the pixels are read only when a picture is asked for, which never happens.

#include "files/media_header.h"
#include "files/media_header_parts.h"

#include <openexr.h>

#include <array>
#include <cstring>
#include <memory>

namespace kestrin {

namespace {

// Compared only over the bytes actually read. A file shorter than these four bytes is first judged
// on its prefix: a mismatch means not EXR, and a match means truncated.
constexpr std::array<unsigned char, 4> EXR_MAGIC = {0x76, 0x2F, 0x31, 0x01};

/// What the library's reads and messages leave behind.
struct Reading {
    // Set before the context starts; the read and size callbacks use it without a check.
    HeaderBytes* bytes = nullptr;
    bool ran_short = false; ///< a read asked for bytes past the end
    bool failed = false;    ///< a read failed
    QString message;        ///< the library's last message
};

// Null when there is no context or its user data cannot be fetched; the message handler then drops
// the message.
Reading* _reading_of(exr_const_context_t context)
{
    void* user_data = nullptr;
    if (context == nullptr || exr_get_user_data(context, &user_data) != EXR_ERR_SUCCESS)
        return nullptr;
    return static_cast<Reading*>(user_data);
}

// Goes through read_at and records why a read came up short. When exr_start_read fails, these
// flags, not the returned count, choose the cause.
int64_t _read(exr_const_context_t, void* user_data, void* into, uint64_t size, uint64_t offset,
              exr_stream_error_func_ptr_t)
{
    auto* reading = static_cast<Reading*>(user_data);
    // An offset or size above INT64_MAX cannot pass through read_at's signed arguments. It counts
    // as running short, with 0 bytes given.
    if (offset > uint64_t(INT64_MAX) || size > uint64_t(INT64_MAX)) {
        reading->ran_short = true;
        return 0;
    }
    // A negative count marks a failure and a short count marks the end; either way the count goes
    // back to the library unchanged.
    const std::int64_t got = reading->bytes->read_at(std::int64_t(offset), into, std::int64_t(size));
    if (got < 0)
        reading->failed = true;
    else if (uint64_t(got) < size)
        reading->ran_short = true;
    return got;
}

int64_t _size(exr_const_context_t, void* user_data) { return static_cast<Reading*>(user_data)->bytes->size(); }

// The library's own handler prints to standard error, which is the
// command's: its messages are kept instead, for the cause.
void _keep_message(exr_const_context_t context, exr_result_t, const char* message)
{
    if (Reading* reading = _reading_of(context))
        reading->message = QString::fromUtf8(message);
}

// unique_ptr calls this only for a non-null context, so a start that left no context is never
// finished.
struct ContextCloser {
    void operator()(exr_context_t context) const { exr_finish(&context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<exr_context_t>, ContextCloser>;

/// The type an attribute has, for a cause.
QString _type_of(exr_const_context_t context, const char* name)
{
    // Looks only in part 0, as the readers below do. A missing attribute or type name reads as
    // "another type".
    const exr_attribute_t* attribute = nullptr;
    if (exr_get_attribute_by_name(context, 0, name, &attribute) != EXR_ERR_SUCCESS || attribute == nullptr
        || attribute->type_name == nullptr)
        return QStringLiteral("another type");
    return QString::fromUtf8(attribute->type_name);
}

} // namespace

MediaHeader read_exr_header(HeaderBytes& bytes)
{
    std::array<unsigned char, 4> magic{};
    // Order of checks, by example: 0 bytes gives "empty file"; 3 bytes matching the magic's first
    // three gives "truncated header"; any mismatch gives "not an EXR file".
    const std::int64_t got = bytes.read_at(0, magic.data(), std::int64_t(magic.size()));
    if (got < 0)
        return media::only_cause(media::unreadable(bytes));
    if (got == 0)
        return media::only_cause(QStringLiteral("empty file"));
    if (std::memcmp(magic.data(), EXR_MAGIC.data(), std::size_t(got)) != 0)
        return media::only_cause(QStringLiteral("not an EXR file"));
    if (got < std::int64_t(magic.size()))
        return media::only_cause(QStringLiteral("truncated header"));

    // Declared before the context, so it is destroyed after it, and messages sent while the
    // context finishes still land here.
    Reading reading;
    reading.bytes = &bytes;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.user_data = &reading;
    init.read_fn = _read;
    init.size_fn = _size;
    init.error_handler_fn = _keep_message;
    init.flags = EXR_CONTEXT_FLAG_SILENT_HEADER_PARSE;
    exr_context_t raw = nullptr;
    const exr_result_t started = exr_start_read(&raw, "header", &init);
    // Adopts the context even when the start failed, so whatever exr_start_read left is finished
    // on every return.
    const Context context(raw);
    // The cause is chosen in this order: a failed read, then a read past the end, then the
    // library's last message, then its default text for the result code.
    if (started != EXR_ERR_SUCCESS) {
        if (reading.failed)
            return media::only_cause(media::unreadable(bytes));
        if (reading.ran_short)
            return media::only_cause(QStringLiteral("truncated header"));
        return media::only_cause(QStringLiteral("damaged header: %1")
                          .arg(reading.message.isEmpty() ? QString::fromUtf8(exr_get_default_error_message(started))
                                                         : reading.message));
    }

    MediaHeader header;
    exr_attr_timecode_t timecode{};
    const exr_result_t has_timecode = exr_attr_get_timecode(raw, 0, "timeCode", &timecode);
    if (has_timecode == EXR_ERR_SUCCESS) {
        QString problem;
        if (const std::optional<media::SmpteTime> time = media::decode_smpte_time(timecode.time_and_flags, problem)) {
            header.timecode = time->label;
            header.drop_frame = time->drop_frame;
        } else {
            header.cause = problem;
        }
    } else if (has_timecode != EXR_ERR_NO_ATTR_BY_NAME) {
        header.cause = media::impossible(QStringLiteral("a timeCode of type %1").arg(_type_of(raw, "timeCode")));
    }

    exr_attr_rational_t fps{};
    const exr_result_t has_fps = exr_attr_get_rational(raw, 0, "framesPerSecond", &fps);
    if (has_fps == EXR_ERR_SUCCESS) {
        header.rate = frame_rate_of_fraction(fps.num, fps.denom);
        // An earlier timecode cause wins. A fraction with both parts positive that yields no rate
        // is called uncountable; any other fraction is called impossible.
        if (!header.rate && header.cause.isEmpty())
            header.cause = media::rate_cause(QStringLiteral("framesPerSecond %1/%2").arg(fps.num).arg(fps.denom),
                                             fps.num > 0 && fps.denom > 0);
    } else if (has_fps != EXR_ERR_NO_ATTR_BY_NAME && header.cause.isEmpty()) {
        header.cause =
            media::impossible(QStringLiteral("a framesPerSecond of type %1").arg(_type_of(raw, "framesPerSecond")));
    }
    media::settle(header);
    return header;
}

} // namespace kestrin
