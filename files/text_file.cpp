#include "files/text_file.h"

#include "common/error.h"
#include "common/native_path.h"
#include "common/utf8_scan.h"

#include <QDir>
#include <QStringDecoder>
#include <QSysInfo>

#include <uchardet/uchardet.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace kestrin {

namespace {

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString _system_reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// ------------------------------------------------------------------ files

/// An input file opened for reading by the bytes of its name. QFile would
/// encode the name its own way, and a name that is not valid UTF-8 would
/// then name no file at all.
class InputFile {
public:
    explicit InputFile(const QString& path) : path_(path)
    {
        const QByteArray native = native_path(path);
        // Looked at before opening: opening a device may already do
        // something (a tape rewinds), and a device such as /dev/zero never
        // ends, so reading it would hang the window and take all memory.
        // Pipes end, so they stay readable.
        struct stat status {};
        if (::stat(native.constData(), &status) == 0)
            _refuse_kind(status.st_mode);
        do {
            fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            _fail("Cannot open \"%1\": %2", errno);
        // Again on what was opened, which may differ from what was looked at.
        if (::fstat(fd_, &status) != 0) {
            const int error = errno;
            ::close(fd_);
            _fail("Cannot open \"%1\": %2", error);
        }
        try {
            _refuse_kind(status.st_mode);
        } catch (...) {
            ::close(fd_);
            throw;
        }
        size_ = S_ISREG(status.st_mode) ? qsizetype(status.st_size) : 0;
    }

    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The size of a regular file; 0 for pipes, whose size nobody knows.
    qsizetype size() const noexcept { return size_; }

    /// Reads into @p buffer until it is full or the file ends; less than
    /// @p size bytes means the end of the file.
    qsizetype read_fully(char* buffer, qsizetype size)
    {
        qsizetype filled = 0;
        while (filled < size) {
            const ssize_t got = ::read(fd_, buffer + filled, size_t(size - filled));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                _fail("Cannot read \"%1\": %2", errno);
            }
            if (got == 0)
                break;
            filled += qsizetype(got);
        }
        return filled;
    }

private:
    void _refuse_kind(mode_t mode) const
    {
        if (S_ISDIR(mode))
            _fail("Cannot open \"%1\": %2", EISDIR);
        if (S_ISCHR(mode) || S_ISBLK(mode))
            throw KestrinError(QStringLiteral("Cannot open \"%1\": it is a device, not a file").arg(_shown(path_)));
    }

    [[noreturn]] void _fail(const char* text, int error) const
    {
        throw KestrinError(QString::fromLatin1(text).arg(_shown(path_), _system_reason(error)));
    }

    QString path_;
    int fd_ = -1;
    qsizetype size_ = 0;
};

/// Runs @p read; memory running out on the way is a failure that names the
/// file, not a bare "std::bad_alloc".
template <typename Read>
auto _reading(const QString& path, Read&& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw KestrinError(too_large_to_read(path));
    }
}

// --------------------------------------------------------------- detection

/// The encoding guess for a sample of at most ENCODING_SAMPLE_SIZE bytes.
/// @p cut_by_limit: the file goes on past the sample, so a multi-byte
/// sequence cut at its end is no fault of the file.
QString _detect(QByteArrayView sample, bool cut_by_limit)
{
    // uchardet 0.0.7 misreads short UTF-8 with a few non-ASCII letters (a
    // bin listing with one "Café" comes out WINDOWS-1250, a short EDL with
    // one "straße" IBM852). Bytes that decode as UTF-8 and hold a
    // multi-byte sequence are UTF-8 text in practice.
    const Utf8Scan scan = scan_utf8(sample);
    const bool valid = scan.valid_end == sample.size() || (cut_by_limit && scan.incomplete_tail);
    if (valid && scan.has_multibyte)
        return QStringLiteral("utf-8");

    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector)
        throw std::bad_alloc();
    if (!sample.isEmpty() && uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())) != 0)
        throw std::bad_alloc(); // the detector's only failure is running out of memory
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    if (name == nullptr || *name == '\0')
        return QStringLiteral("utf-8");
    return QString::fromLatin1(name);
}

// ---------------------------------------------------------------- decoding

bool _is_utf8_name(const QString& encoding)
{
    return encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF8", Qt::CaseInsensitive) == 0
        // uchardet names pure ASCII "ASCII"; UTF-8 is ASCII's superset, so
        // a file whose head is ASCII may still hold UTF-8 names further on.
        || encoding.compare(u"ASCII", Qt::CaseInsensitive) == 0;
}

/// glibc's "UTF-16" and "UTF-32" read and drop a byte-order mark
/// themselves, and then a second mark would look like the first. Name the
/// byte order instead, so that every decoder leaves the mark to us.
QByteArray _iconv_name(const QString& encoding, QByteArrayView first_bytes)
{
    const auto starts = [&](const char* mark, qsizetype size) {
        return first_bytes.startsWith(QByteArrayView(mark, size));
    };
    if (encoding.compare(u"UTF-16", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF16", Qt::CaseInsensitive) == 0)
        return starts("\xFF\xFE", 2) ? "UTF-16LE" : "UTF-16BE"; // big-endian is what glibc assumes without a mark
    if (encoding.compare(u"UTF-32", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF32", Qt::CaseInsensitive) == 0)
        return starts("\xFF\xFE\0\0", 4) ? "UTF-32LE" : "UTF-32BE";
    return encoding.toLatin1();
}

struct IconvCloser {
    void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

/// Decodes a byte stream fed in pieces, strictly: the first invalid
/// sequence, or an incomplete one at the very end, is a KestrinError naming
/// the file, the encoding and the byte offset. UTF-8 (and ASCII) goes
/// through our own check and Qt's converter, far quicker than iconv;
/// every other encoding through iconv. The text decoded is made ready as it
/// comes: a leading byte-order mark goes, CR LF and lone CR become LF.
class StrictDecoder {
public:
    /// @p first_bytes: the start of the input (enough to see a byte-order
    /// mark); @p capacity: room for this many code units at first.
    /// @p record_form: tell in form() what the normalising undid.
    StrictDecoder(const QString& encoding, const QString& path, QByteArrayView first_bytes, qsizetype capacity,
                  bool record_form = false)
        : path_(path), encoding_(encoding), utf8_(_is_utf8_name(encoding)), record_form_(record_form)
    {
        if (utf8_) {
            encoding_ = QStringLiteral("UTF-8");
            form_.encoding = encoding_;
        } else {
            // glibc reads "//IGNORE" and "//TRANSLIT" after a name as leave to
            // skip or replace what does not decode; decoding here is strict.
            const bool plain = !encoding.isEmpty() && !encoding.contains(u'/')
                && QString::fromLatin1(encoding.toLatin1()) == encoding;
            const char* target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
            iconv_t cd = plain ? iconv_open(target, _iconv_name(encoding, first_bytes).constData()) : iconv_t(-1);
            if (cd == iconv_t(-1))
                throw KestrinError(QStringLiteral("Cannot decode \"%1\": the encoding \"%2\" is not supported")
                                       .arg(_shown(path), encoding));
            iconv_.reset(cd);
            form_.encoding = QString::fromLatin1(_iconv_name(encoding, first_bytes));
        }
        // One code unit per byte is enough for UTF-8 and nearly every other
        // encoding; the buffer grows when a converter writes more.
        text_ = QString(capacity, Qt::Uninitialized);
    }

    /// Feeds the next piece; @p last: no more follows.
    void feed(QByteArrayView chunk, bool last)
    {
        QByteArray joined;
        QByteArrayView data = chunk;
        if (!carry_.isEmpty()) {
            // A sequence cut by the end of the previous piece.
            joined = std::exchange(carry_, QByteArray());
            joined.append(chunk);
            data = joined;
        }
        const qsizetype from = written_;
        if (utf8_)
            _feed_utf8(data, last);
        else
            _feed_iconv(data, last);
        if (!record_form_) {
            _normalise(from);
            return;
        }
        _normalise_recording(from);
        if (last && after_cr_) { // the file ends in a CR
            after_cr_ = false;
            form_.add_line_end(lines_++, LineEnd::cr);
        }
    }

    /// What the normalising undid, once the last piece is fed (with
    /// record_form only).
    const TextForm& form() const noexcept { return form_; }

    /// The text decoded and not yet dropped.
    QStringView text() const noexcept { return QStringView(text_.constData(), written_); }

    /// Drops the first @p units code units of text().
    void drop_front(qsizetype units) noexcept
    {
        if (units <= 0)
            return;
        QChar* data = text_.data();
        std::memmove(data, data + units, size_t(written_ - units) * sizeof(QChar));
        written_ -= units;
    }

    /// The decoded text, once the last piece is fed.
    QString take()
    {
        text_.resize(written_);
        return std::move(text_);
    }

private:
    void _feed_utf8(QByteArrayView data, bool last)
    {
        const Utf8Scan scan = scan_utf8(data);
        if (scan.valid_end != data.size()) {
            if (!scan.incomplete_tail)
                _throw("invalid byte sequence at byte %1", offset_ + scan.valid_end);
            if (last)
                _throw("incomplete byte sequence at the end of the file (byte %1)", offset_ + scan.valid_end);
            carry_ = data.sliced(scan.valid_end).toByteArray();
        }
        const QByteArrayView whole = data.first(scan.valid_end);
        _ensure_room(whole.size());
        QChar* end = utf8_decoder_.appendToBuffer(text_.data() + written_, whole);
        written_ = end - text_.data();
        offset_ += whole.size();
    }

    void _feed_iconv(QByteArrayView data, bool last)
    {
        char* in = const_cast<char*>(data.data());
        size_t in_left = size_t(data.size());
        _ensure_room(data.size());
        bool flushing = false;
        for (;;) {
            auto* base = reinterpret_cast<char*>(text_.data());
            char* out = base + written_ * qsizetype(sizeof(QChar));
            size_t out_left = size_t(text_.size() - written_) * sizeof(QChar);
            const size_t result = flushing ? iconv(iconv_.get(), nullptr, nullptr, &out, &out_left)
                                           : iconv(iconv_.get(), &in, &in_left, &out, &out_left);
            const int error = errno;
            written_ = (out - base) / qsizetype(sizeof(QChar));
            if (result != size_t(-1)) {
                // Stateful encodings may still owe a character at the end.
                if (!last || flushing)
                    break;
                flushing = true;
                continue;
            }
            const qsizetype at = offset_ + (in - data.data());
            if (error == E2BIG) {
                _ensure_room(text_.size() + 16);
            } else if (error == EILSEQ) {
                _throw("invalid byte sequence at byte %1", at);
            } else if (error == EINVAL) {
                if (last)
                    _throw("incomplete byte sequence at the end of the file (byte %1)", at);
                carry_ = QByteArray(in, qsizetype(in_left));
                break;
            } else {
                throw KestrinError(QStringLiteral("Cannot decode \"%1\" as %2: %3")
                                       .arg(_shown(path_), encoding_, _system_reason(error)));
            }
        }
        offset_ += in - data.data();
    }

    /// The one pass over new text: a byte-order mark at the very start goes,
    /// CR LF and lone CR become LF. A CR that ends one piece and a LF that
    /// begins the next are one line end.
    void _normalise(qsizetype from)
    {
        if (from == written_)
            return;
        QChar* data = text_.data();
        qsizetype read = from;
        if (at_start_) {
            at_start_ = false;
            if (data[read] == QChar(0xFEFF))
                ++read;
        }
        if (after_cr_ && read < written_) {
            after_cr_ = false;
            if (data[read] == u'\n')
                ++read;
        }
        qsizetype write = from;
        const qsizetype first_cr = QStringView(data + read, written_ - read).indexOf(u'\r');
        if (first_cr < 0) {
            if (read > write)
                std::memmove(data + write, data + read, size_t(written_ - read) * sizeof(QChar));
            written_ -= read - write;
            return;
        }
        if (read > write)
            std::memmove(data + write, data + read, size_t(first_cr) * sizeof(QChar));
        write += first_cr;
        read += first_cr;
        for (; read < written_; ++read) {
            const QChar c = data[read];
            if (c != u'\r') {
                data[write++] = c;
                continue;
            }
            data[write++] = u'\n';
            if (read + 1 == written_)
                after_cr_ = true;
            else if (data[read + 1] == u'\n')
                ++read;
        }
        written_ = write;
    }

    /// _normalise, telling form_ of the mark and of every line end. Slower,
    /// so only for the reads that ask.
    void _normalise_recording(qsizetype from)
    {
        if (from == written_)
            return;
        QChar* data = text_.data();
        qsizetype read = from;
        if (at_start_) {
            at_start_ = false;
            if (data[read] == QChar(0xFEFF)) {
                form_.byte_order_mark = true;
                ++read;
            }
        }
        if (after_cr_ && read < written_) {
            // The CR that ended the previous piece; its LF is written already.
            after_cr_ = false;
            const bool crlf = data[read] == u'\n';
            form_.add_line_end(lines_++, crlf ? LineEnd::crlf : LineEnd::cr);
            if (crlf)
                ++read;
        }
        qsizetype write = from;
        for (; read < written_; ++read) {
            const QChar c = data[read];
            data[write++] = c == u'\r' ? QChar(u'\n') : c;
            if (c == u'\n') {
                form_.add_line_end(lines_++, LineEnd::lf);
            } else if (c == u'\r') {
                if (read + 1 == written_) {
                    after_cr_ = true; // decided by what the next piece begins with
                } else if (data[read + 1] == u'\n') {
                    form_.add_line_end(lines_++, LineEnd::crlf);
                    ++read;
                } else {
                    form_.add_line_end(lines_++, LineEnd::cr);
                }
            }
        }
        written_ = write;
    }

    /// Room for at least @p units more code units.
    void _ensure_room(qsizetype units)
    {
        if (text_.size() - written_ >= units)
            return;
        text_.resize(std::max(written_ + units, text_.size() * 2));
    }

    [[noreturn]] void _throw(const char* reason, qsizetype at) const
    {
        throw KestrinError(QStringLiteral("Cannot decode \"%1\" as %2: %3")
                               .arg(_shown(path_), encoding_, QString::fromLatin1(reason).arg(at)));
    }

    QString path_;
    QString encoding_; // as shown in messages
    bool utf8_;
    QStringDecoder utf8_decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> iconv_;
    QByteArray carry_;      // the start of a sequence that the previous piece cut off
    qsizetype offset_ = 0;  // input offset of the first byte not yet decoded
    QString text_;
    qsizetype written_ = 0; // code units
    bool at_start_ = true;  // no text decoded yet: a byte-order mark may come
    bool after_cr_ = false; // the last text normalised ended in a CR
    bool record_form_ = false;
    TextForm form_;
    std::size_t lines_ = 0; // line ends recorded in form_
};

static_assert(READ_CHUNK_SIZE > ENCODING_SAMPLE_SIZE, "the first piece must hold the sample");

} // namespace

QString too_large_to_read(const QString& file_path)
{
    return QStringLiteral("Cannot read \"%1\": the file is too large to read (out of memory)").arg(_shown(file_path));
}

QString detect_file_encoding(const QString& file_path)
{
    return _reading(file_path, [&] {
        InputFile file(file_path);
        QByteArray sample(ENCODING_SAMPLE_SIZE + 1, Qt::Uninitialized);
        // One byte past the sample tells whether the file goes on.
        const qsizetype filled = file.read_fully(sample.data(), sample.size());
        return _detect(QByteArrayView(sample).first(std::min(filled, ENCODING_SAMPLE_SIZE)),
                       filled > ENCODING_SAMPLE_SIZE);
    });
}

QString detect_encoding(const QByteArray& bytes)
{
    const QByteArrayView all(bytes);
    return _detect(all.first(std::min(all.size(), ENCODING_SAMPLE_SIZE)), all.size() > ENCODING_SAMPLE_SIZE);
}

QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path, TextForm* form)
{
    return _reading(file_path, [&] {
        StrictDecoder decoder(encoding, file_path, bytes, bytes.size() + 1, form != nullptr);
        decoder.feed(bytes, true);
        if (form != nullptr)
            *form = decoder.form();
        return decoder.take();
    });
}

/// What both kinds of reading share: the file, its first piece of bytes,
/// the encoding guessed from it and the decoder for the rest.
struct TextPieceReader::Source {
    /// @p record_form: the decoder tells the text's form (TextForm).
    Source(const QString& path, bool whole, bool record_form = false)
        : file(path), chunk(READ_CHUNK_SIZE, Qt::Uninitialized)
    {
        const qsizetype filled = file.read_fully(chunk.data(), chunk.size());
        at_end = filled < chunk.size();
        // The first piece holds the sample, and shows whether more follows it.
        const QByteArrayView first(chunk.constData(), filled);
        const QString encoding
            = _detect(first.first(std::min(filled, ENCODING_SAMPLE_SIZE)), filled > ENCODING_SAMPLE_SIZE);
        // Whole, the text takes one buffer as large as the file; in pieces,
        // a buffer for one piece of bytes, which grows only for a longer line.
        const qsizetype capacity = whole ? std::max(file.size(), filled) : READ_CHUNK_SIZE;
        decoder.emplace(encoding, path, first, capacity + 1, record_form);
        decoder->feed(first, at_end);
    }

    /// Reads and decodes the next piece of bytes; false at the end of the file.
    bool read_more()
    {
        if (at_end)
            return false;
        const qsizetype filled = file.read_fully(chunk.data(), chunk.size());
        at_end = filled < chunk.size();
        decoder->feed(QByteArrayView(chunk.constData(), filled), at_end);
        return true;
    }

    InputFile file;
    QByteArray chunk;
    bool at_end = false;
    std::optional<StrictDecoder> decoder;
};

QString read_text_file(const QString& file_path, TextForm* form)
{
    return _reading(file_path, [&] {
        TextPieceReader::Source source(file_path, true, form != nullptr);
        while (source.read_more()) {
        }
        if (form != nullptr)
            *form = source.decoder->form();
        return source.decoder->take();
    });
}

TextPieceReader::TextPieceReader(const QString& file_path)
    : path_(file_path), source_(_reading(file_path, [&] { return std::make_unique<Source>(file_path, false); }))
{
}

TextPieceReader::~TextPieceReader() = default;

qsizetype TextPieceReader::file_size() const noexcept { return source_->file.size(); }

QStringView TextPieceReader::next_piece()
{
    return _reading(path_, [&] {
        StrictDecoder& decoder = *source_->decoder;
        decoder.drop_front(std::exchange(handed_, 0));
        for (;;) {
            const QStringView text = decoder.text();
            const qsizetype last_lf = text.sliced(searched_).lastIndexOf(u'\n');
            if (last_lf >= 0) {
                handed_ = searched_ + last_lf + 1;
                // What follows the last line feed holds none.
                searched_ = text.size() - handed_;
                return text.first(handed_);
            }
            searched_ = text.size();
            if (!source_->read_more()) {
                handed_ = text.size();
                searched_ = 0;
                return handed_ > 0 ? text : QStringView();
            }
        }
    });
}

} // namespace kestrin
