#include "files/text_file.h"

#include "files/input_bytes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace kestrin {

static_assert(READ_CHUNK_SIZE > ENCODING_SAMPLE_SIZE, "the first piece must hold the sample");

/// What both kinds of reading share: the input, its piece of bytes at hand,
/// the encoding guessed and the decoder of the text. When the text does not
/// decode in the encoding guessed from its first bytes, the encoding is
/// guessed once more from all of them and, when that names another, the
/// text is decoded again from its first byte (started_over says so).
struct TextPieceReader::Source {
    /// @p whole: the text is kept whole, so its buffer is made as large as
    /// the input at once; @p record_form: the decoder tells the text's form
    /// (TextForm).
    Source(const QString& file_path, std::unique_ptr<ByteInput> bytes, bool whole, bool record_form = false)
        : path(file_path), input(std::move(bytes)), whole_(whole), record_form_(record_form),
          chunk(READ_CHUNK_SIZE, Qt::Uninitialized)
    {
        const qsizetype filled = _read_chunk();
        // The first piece holds the sample, and shows whether more follows it.
        const QByteArrayView first(chunk.constData(), filled);
        _decode_from_start(detect_sample(first.first(std::min(filled, ENCODING_SAMPLE_SIZE)), filled > ENCODING_SAMPLE_SIZE),
                           filled);
    }

    /// Reads and decodes the next piece of bytes; false at the end of the
    /// input. After a start over the decoder holds the text's first piece.
    bool read_more()
    {
        if (at_end)
            return false;
        const qsizetype filled = _read_chunk();
        _feed(QByteArrayView(chunk.constData(), filled));
        return true;
    }

    QString path;
    std::unique_ptr<ByteInput> input;
    std::optional<StrictDecoder> decoder;
    bool at_end = false;
    /// The decoder began the text again from its first byte, in another encoding.
    bool started_over = false;

private:
    qsizetype _read_chunk()
    {
        const qsizetype filled = input->read_fully(chunk.data(), chunk.size());
        at_end = filled < chunk.size();
        return filled;
    }

    /// A new decoder in @p encoding, fed the first @p filled bytes of the input.
    void _decode_from_start(const QString& encoding, qsizetype filled)
    {
        // The text of an earlier attempt goes first: a large one would
        // otherwise stand beside the new one.
        decoder.reset();
        const QByteArrayView first(chunk.constData(), filled);
        // Whole, the text takes one buffer as large as the file; in pieces,
        // a buffer for one piece of bytes, which grows only for a longer line.
        const qsizetype capacity = whole_ ? std::max(input->size(), filled) : READ_CHUNK_SIZE;
        decoder.emplace(encoding, path, first, capacity + 1, record_form_);
        _feed(first);
    }

    void _feed(QByteArrayView bytes)
    {
        std::optional<DecodeFailure> failure;
        try {
            decoder->feed(bytes, at_end);
        } catch (DecodeFailure& error) {
            failure.emplace(std::move(error));
        }
        if (failure)
            _start_over(*failure);
    }

    /// Decoding in the encoding guessed from the first bytes met @p failure:
    /// guesses from all the bytes, and decodes from the start in that
    /// encoding when it is another. Otherwise, and when the second decoding
    /// fails as well, the failure is the last decoding's.
    void _start_over(const DecodeFailure& failure)
    {
        if (guessed_from_all_)
            throw failure;
        guessed_from_all_ = true;
        // The failed decoder stays until the new one is made: its text is
        // no larger now than it was a moment ago.
        const QString tried = decoder->encoding();
        input->rewind();
        const QString encoding = detect_whole(*input, chunk);
        if (same_decoding(encoding, tried))
            throw failure;
        input->rewind();
        started_over = true;
        _decode_from_start(encoding, _read_chunk());
    }

    bool whole_;
    bool record_form_; // also for a decoder that starts over
    QByteArray chunk;
    bool guessed_from_all_ = false;
};

QString read_text_file(const QString& file_path, TextForm* form)
{
    return reading_file(file_path, [&] {
        TextPieceReader::Source source(file_path, open_input(file_path), true, form != nullptr);
        while (source.read_more()) {
        }
        if (form != nullptr)
            *form = source.decoder->form();
        return source.decoder->take();
    });
}

QString decode_file_bytes(const QByteArray& bytes, const QString& file_path)
{
    return reading_file(file_path, [&] {
        TextPieceReader::Source source(file_path, std::make_unique<MemoryInput>(bytes), true);
        while (source.read_more()) {
        }
        return source.decoder->take();
    });
}

TextPieceReader::TextPieceReader(const QString& file_path)
    : path_(file_path),
      source_(reading_file(file_path, [&] { return std::make_unique<Source>(file_path, open_input(file_path), false); }))
{
    // Nothing was handed over yet: a start over here is no news to the reader's user.
    source_->started_over = false;
}

TextPieceReader::~TextPieceReader() = default;

qsizetype TextPieceReader::file_size() const noexcept { return source_->input->size(); }

bool TextPieceReader::started_over() const noexcept { return started_over_; }

QStringView TextPieceReader::next_piece()
{
    return reading_file(path_, [&] {
        started_over_ = false;
        source_->decoder->drop_front(std::exchange(handed_, 0));
        for (;;) {
            const QStringView text = source_->decoder->text();
            const qsizetype last_lf = text.sliced(searched_).lastIndexOf(u'\n');
            if (last_lf >= 0) {
                handed_ = searched_ + last_lf + 1;
                // What follows the last line feed holds none.
                searched_ = text.size() - handed_;
                return text.first(handed_);
            }
            searched_ = text.size();
            const bool more = source_->read_more();
            if (std::exchange(source_->started_over, false)) {
                // The decoder holds the text from its start again, in the
                // encoding guessed from the whole file.
                started_over_ = true;
                searched_ = 0;
                continue;
            }
            if (!more) {
                handed_ = text.size();
                searched_ = 0;
                return handed_ > 0 ? text : QStringView();
            }
        }
    });
}

} // namespace kestrin
