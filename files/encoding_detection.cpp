#include "files/encoding_detection.h"

#include "common/utf8_scan.h"
#include "files/input_bytes.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

namespace kestrin {

namespace {

/// uchardet, fed bytes a piece at a time.
class Detector {
public:
    Detector() : detector_(uchardet_new(), &uchardet_delete)
    {
        if (!detector_)
            throw std::bad_alloc();
    }

    void feed(QByteArrayView bytes)
    {
        if (!bytes.isEmpty() && uchardet_handle_data(detector_.get(), bytes.data(), size_t(bytes.size())) != 0)
            throw std::bad_alloc(); // the detector's only failure is running out of memory
    }

    /// Its guess; "utf-8" when it names none.
    QString guess()
    {
        uchardet_data_end(detector_.get());
        const char* name = uchardet_get_charset(detector_.get());
        if (name == nullptr || *name == '\0')
            return QStringLiteral("utf-8");
        return QString::fromLatin1(name);
    }

private:
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector_;
};

/// Whether bytes, fed a piece at a time, show text in UTF-16 without a
/// byte-order mark: a NUL in every second byte (at odd offsets for
/// little-endian, even ones for big-endian) and text in the others.
/// uchardet calls such text ASCII or GB18030, and its decoding then fails
/// or gives a NUL between every two letters. A last byte without its pair
/// is left out: decoding names it as the incomplete sequence it is.
class Utf16Pattern {
public:
    void feed(QByteArrayView bytes) noexcept
    {
        for (const char byte : bytes) {
            if (held_)
                _count(*held_, at_odd_);
            // Each byte waits for the next, to know whether it is the unpaired last.
            held_ = byte;
            at_odd_ = !at_odd_;
        }
    }

    /// "UTF-16LE", "UTF-16BE", or nullptr when the bytes fed show neither.
    const char* byte_order() const noexcept
    {
        bool nul_at_even = nul_at_even_, nul_at_odd = nul_at_odd_;
        bool text_at_even = text_at_even_, text_at_odd = text_at_odd_;
        if (held_ && at_odd_) {
            // The held byte completes a pair (it sits at an odd offset).
            nul_at_odd = nul_at_odd && *held_ == '\0';
            text_at_odd = text_at_odd || *held_ != '\0';
        }
        if (nul_at_odd && text_at_even)
            return "UTF-16LE";
        if (nul_at_even && text_at_odd)
            return "UTF-16BE";
        return nullptr;
    }

private:
    void _count(char byte, bool odd) noexcept
    {
        const bool nul = byte == '\0';
        if (odd) {
            nul_at_odd_ = nul_at_odd_ && nul;
            text_at_odd_ = text_at_odd_ || !nul;
        } else {
            nul_at_even_ = nul_at_even_ && nul;
            text_at_even_ = text_at_even_ || !nul;
        }
    }

    std::optional<char> held_;
    bool at_odd_ = true; // the offset of the held byte is odd (none held: the next is even)
    bool nul_at_even_ = true, nul_at_odd_ = true, text_at_even_ = false, text_at_odd_ = false;
};

} // namespace

QString detect_sample(QByteArrayView sample, bool cut_by_limit)
{
    Utf16Pattern utf16;
    utf16.feed(sample);
    if (const char* byte_order = utf16.byte_order())
        return QString::fromLatin1(byte_order);

    // uchardet 0.0.7 misreads short UTF-8 with a few non-ASCII letters (a
    // bin listing with one "Café" comes out WINDOWS-1250, a short EDL with
    // one "straße" IBM852). Bytes that decode as UTF-8 and hold a
    // multi-byte sequence are UTF-8 text in practice.
    const Utf8Scan scan = scan_utf8(sample);
    const bool valid = scan.valid_end == sample.size() || (cut_by_limit && scan.incomplete_tail);
    if (valid && scan.has_multibyte)
        return QStringLiteral("utf-8");

    Detector detector;
    detector.feed(sample);
    return detector.guess();
}

QString detect_whole(ByteInput& input, QByteArray& buffer)
{
    Utf16Pattern utf16;
    Detector detector;
    for (;;) {
        const qsizetype filled = input.read_fully(buffer.data(), buffer.size());
        const QByteArrayView bytes(buffer.constData(), filled);
        utf16.feed(bytes);
        detector.feed(bytes);
        if (filled < buffer.size())
            break;
    }
    if (const char* byte_order = utf16.byte_order())
        return QString::fromLatin1(byte_order);
    return detector.guess();
}

QString detect_file_encoding(const QString& file_path)
{
    return reading_file(file_path, [&] {
        InputFile file(file_path);
        QByteArray sample(ENCODING_SAMPLE_SIZE + 1, Qt::Uninitialized);
        // One byte past the sample tells whether the file goes on.
        const qsizetype filled = file.read_fully(sample.data(), sample.size());
        return detect_sample(QByteArrayView(sample).first(std::min(filled, ENCODING_SAMPLE_SIZE)),
                       filled > ENCODING_SAMPLE_SIZE);
    });
}

QString detect_encoding(const QByteArray& bytes)
{
    const QByteArrayView all(bytes);
    return detect_sample(all.first(std::min(all.size(), ENCODING_SAMPLE_SIZE)), all.size() > ENCODING_SAMPLE_SIZE);
}

} // namespace kestrin
