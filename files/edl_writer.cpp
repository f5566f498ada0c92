#include "files/edl_writer.h"

#include "common/atomic_file.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace kestrin {

namespace {

/// Builds UTF-8 output in a buffer, encoding each piece straight into it:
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
            text(QStringView(timecode.toString()));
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

qsizetype _total_size(std::initializer_list<QStringView> pieces)
{
    qsizetype total = 0;
    for (const QStringView piece : pieces)
        total += piece.size();
    return total;
}

// Room for the fixed parts of one event: number, separators, the comment
// prefix and the line ends.
constexpr qsizetype EVENT_FIXED_BYTES = 24 + 2 + 1 + 5 + 8 + 3 + 1 + 18 + 2;

void _render(const EdlDocument& document, const DecisionSource& decide, Utf8Builder& out)
{
    const QStringView marker(GENERATED_MARKER);
    out.reserve_more(document.title.size() + document.fcm.size() + marker.size(), 16);
    out.ascii("TITLE: ");
    out.text(document.title);
    out.ascii('\n');
    out.ascii("FCM: ");
    out.text(document.fcm);
    out.ascii('\n');
    out.text(marker);
    out.ascii("\n\n");

    std::size_t number = 1;
    for (std::size_t index = 0; index < document.events.size(); ++index) {
        const ExportDecision decision = decide(index);
        if (!decision.include_clip)
            continue;
        const EdlClip& event = document.events[index];
        out.reserve_more(_total_size({decision.reel_to_use, event.tracks, event.transition,
                             decision.clip_name_to_use})
                + event.src_in.size() + event.src_out.size() + event.rec_in.size() + event.rec_out.size(),
            EVENT_FIXED_BYTES);
        out.event_number(number);
        out.ascii("  ");
        out.text(decision.reel_to_use);
        out.ascii(' ');
        out.text(event.tracks);
        out.ascii("     ");
        out.text(event.transition);
        out.ascii("        ");
        out.timecode(event.src_in);
        out.ascii(' ');
        out.timecode(event.src_out);
        out.ascii(' ');
        out.timecode(event.rec_in);
        out.ascii(' ');
        out.timecode(event.rec_out);
        out.ascii('\n');
        out.ascii("* FROM CLIP NAME: ");
        out.text(decision.clip_name_to_use);
        out.ascii("\n\n");
        ++number;
    }
}

} // namespace

QByteArray render_updated_edl(const EdlDocument& document, const MatchTables& tables,
                              const ExportOptions& options)
{
    return render_updated_edl(document, [&](std::size_t index) {
        return decide_export(document.events, index, tables, options);
    });
}

QByteArray render_updated_edl(const EdlDocument& document, const DecisionSource& decide)
{
    Utf8Builder out;
    _render(document, decide, out);
    return out.take();
}

void generate_updated_edl(const QString& output_path, const EdlDocument& document,
                          const MatchTables& tables, const ExportOptions& options)
{
    // Written beside the old file and renamed over it only once complete and
    // on the disk (write_file_atomically), so a full disk or a lost network
    // share never leaves a half-written EDL in place of a good one, nor an
    // export reported as done that did not reach the disk. It goes out a
    // buffer at a time: the whole output of a long cut is never held.
    write_file_atomically(output_path, [&](ByteSink& sink) {
        Utf8Builder out(&sink);
        _render(document, [&](std::size_t index) { return decide_export(document.events, index, tables, options); },
                out);
        out.flush();
    });
}

QString output_file_name(const QString& edl_path)
{
    const QString name = QFileInfo(edl_path).fileName();
    // Full stops that only begin the name (".edl", "..cut") start no extension.
    qsizetype first_other = 0;
    while (first_other < name.size() && name[first_other] == u'.')
        ++first_other;
    const qsizetype last_dot = name.lastIndexOf(u'.');
    const QString stem = last_dot > first_other ? name.left(last_dot) : name;
    return stem + QStringLiteral("_matched.edl");
}

} // namespace kestrin
