#pragma once

// UTF-8 output built a piece at a time, for the EDL writers.

#include "common/atomic_file.h"
#include "records/timecode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringEncoder>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>

namespace kestrin {

/// @brief Builds UTF-8 output in a buffer, encoding each piece straight into it:
/// no per-line QString and no second, whole-file conversion. With a sink,
/// the buffer goes to it whenever it is full, so that a large output is
/// never held whole; without one, the buffer grows to hold it all.
class Utf8Builder {
public:
    explicit Utf8Builder(ByteSink* sink = nullptr) : sink_(sink)
    {
        if (sink_ != nullptr)
            buffer_.resize(SINK_BUFFER_SIZE);
    }

    /// Makes room for pieces of @p utf16_units code units plus @p ascii_bytes.
    void reserve_more(qsizetype utf16_units, qsizetype ascii_bytes)
    {
        const qsizetype room = encoder_.requiredSpace(utf16_units) + ascii_bytes;
        if (used_ + room <= buffer_.size())
            return;
        if (sink_ != nullptr)
            flush();
        if (used_ + room > buffer_.size())
            buffer_.resize(std::max(used_ + room, buffer_.size() * 2));
    }

    /// Appends @p text; room must have been made with reserve_more.
    void text(QStringView text)
    {
        char* const start = buffer_.data() + used_;
        used_ += encoder_.appendToBuffer(start, text) - start;
    }

    /// Appends a timecode: its ASCII as it lies, anything else encoded.
    void timecode(const Timecode& timecode)
    {
        if (const QLatin1StringView ascii = timecode.ascii(); !ascii.isNull()) {
            std::copy_n(ascii.data(), ascii.size(), buffer_.data() + used_);
            used_ += ascii.size();
        } else {
            text(timecode.toString());
        }
    }

    template <std::size_t N>
    void ascii(const char (&literal)[N])
    {
        std::copy_n(literal, N - 1, buffer_.data() + used_);
        used_ += qsizetype(N - 1);
    }

    void ascii(char c) { buffer_.data()[used_++] = c; }

    /// The event number, right-aligned in three columns; wider numbers keep
    /// every digit.
    void event_number(std::size_t number)
    {
        char digits[24];
        const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
        const qsizetype length = result.ptr - digits;
        for (qsizetype pad = length; pad < 3; ++pad)
            ascii(' ');
        std::copy(digits, result.ptr, buffer_.data() + used_);
        used_ += length;
    }

    /// Hands what the buffer holds to the sink.
    void flush()
    {
        if (sink_ != nullptr && used_ > 0)
            sink_->write(QByteArrayView(buffer_.constData(), used_));
        used_ = 0;
    }

    /// Everything built, when there is no sink.
    QByteArray take()
    {
        buffer_.truncate(used_);
        return std::move(buffer_);
    }

private:
    static constexpr qsizetype SINK_BUFFER_SIZE = 64 * 1024;

    ByteSink* sink_;
    QByteArray buffer_;
    qsizetype used_ = 0;
    // Stateless: each piece is a whole text, so nothing carries between them.
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace kestrin
