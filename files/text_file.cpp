#include "files/text_file.h"

#include "common/error.h"
#include "common/file_kind.h"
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
        regular_ = S_ISREG(status.st_mode);
        size_ = regular_ ? qsizetype(status.st_size) : 0;
    }

    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The size of a regular file; 0 for pipes, whose size nobody knows.
    qsizetype size() const noexcept { return size_; }

    bool is_regular() const noexcept { return regular_; }

    /// Back to the first byte, for a second decoding (a regular file only:
    /// a pipe gives its bytes once).
    void rewind()
    {
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            _fail("Cannot read \"%1\": %2", errno);
    }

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
            throw KestrinError(
                QStringLiteral("Cannot open \"%1\": it is %2, not a file").arg(_shown(path_), *file_kind_words(mode)));
    }

    [[noreturn]] void _fail(const char* text, int error) const
    {
        throw KestrinError(QString::fromLatin1(text).arg(_shown(path_), _system_reason(error)));
    }

    QString path_;
    int fd_ = -1;
    qsizetype size_ = 0;
    bool regular_ = false;
};

/// The bytes of a text, read from the first on, and again from the first
/// when the text has to be decoded a second time.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    /// The number of bytes, where it is known before reading (0 otherwise).
    virtual qsizetype size() const noexcept = 0;
    /// Reads into @p buffer until it is full or the bytes end; less than
    /// @p size bytes means the end.
    virtual qsizetype read_fully(char* buffer, qsizetype size) = 0;
    /// Back to the first byte.
    virtual void rewind() = 0;
};

/// A regular file, read where it lies: nothing of it is held but the
/// piece at hand.
class FileInput : public ByteInput {
public:
    explicit FileInput(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
    qsizetype size() const noexcept override { return file_->size(); }
    qsizetype read_fully(char* buffer, qsizetype size) override { return file_->read_fully(buffer, size); }
    void rewind() override { file_->rewind(); }

private:
    std::unique_ptr<InputFile> file_;
};

/// Bytes held in memory: those given, or all that a pipe gave, which it
/// would not give a second time.
class MemoryInput : public ByteInput {
public:
    explicit MemoryInput(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qsizetype size() const noexcept override { return bytes_.size(); }
    qsizetype read_fully(char* buffer, qsizetype size) override
    {
        const qsizetype count = std::min(size, bytes_.size() - pos_);
        if (count > 0)
            std::memcpy(buffer, bytes_.constData() + pos_, size_t(count));
        pos_ += count;
        return count;
    }
    void rewind() override { pos_ = 0; }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

/// The input of the file at @p path: a regular file is read where it lies;
/// anything else (a pipe) is read to its end at once and kept.
std::unique_ptr<ByteInput> _open_input(const QString& path)
{
    auto file = std::make_unique<InputFile>(path);
    if (file->is_regular())
        return std::make_unique<FileInput>(std::move(file));
    QByteArray bytes;
    for (;;) {
        const qsizetype old_size = bytes.size();
        bytes.resize(old_size + READ_CHUNK_SIZE);
        const qsizetype filled = file->read_fully(bytes.data() + old_size, READ_CHUNK_SIZE);
        bytes.resize(old_size + filled);
        if (filled < READ_CHUNK_SIZE)
            break;
    }
    bytes.squeeze();
    return std::make_unique<MemoryInput>(std::move(bytes));
}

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

/// The encoding guess for a sample of at most ENCODING_SAMPLE_SIZE bytes.
/// @p cut_by_limit: the file goes on past the sample, so a multi-byte
/// sequence cut at its end is no fault of the file.
QString _detect(QByteArrayView sample, bool cut_by_limit)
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

/// The guess from all of @p input, read from where it stands to its end
/// through @p buffer. A sample that is plain ASCII says nothing of a
/// Latin-1 letter further on; the whole file does.
QString _detect_whole(ByteInput& input, QByteArray& buffer)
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

/// Two names for one decoding: UTF-8 under any of its names, ASCII among
/// them, or the same name in another case.
bool _same_decoding(const QString& one, const QString& other)
{
    return (_is_utf8_name(one) && _is_utf8_name(other)) || one.compare(other, Qt::CaseInsensitive) == 0;
}

/// Bytes that are not valid in the encoding tried: the one failure that a
/// second guess of the encoding may mend.
class DecodeFailure : public KestrinError {
public:
    using KestrinError::KestrinError;
};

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
    /// @throws DecodeFailure at the first invalid sequence.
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

    /// The encoding, as messages name it.
    const QString& encoding() const noexcept { return encoding_; }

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
        throw DecodeFailure(QStringLiteral("Cannot decode \"%1\" as %2: %3")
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
        _decode_from_start(_detect(first.first(std::min(filled, ENCODING_SAMPLE_SIZE)), filled > ENCODING_SAMPLE_SIZE),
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
        const QString encoding = _detect_whole(*input, chunk);
        if (_same_decoding(encoding, tried))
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
    return _reading(file_path, [&] {
        TextPieceReader::Source source(file_path, _open_input(file_path), true, form != nullptr);
        while (source.read_more()) {
        }
        if (form != nullptr)
            *form = source.decoder->form();
        return source.decoder->take();
    });
}

QString decode_file_bytes(const QByteArray& bytes, const QString& file_path)
{
    return _reading(file_path, [&] {
        TextPieceReader::Source source(file_path, std::make_unique<MemoryInput>(bytes), true);
        while (source.read_more()) {
        }
        return source.decoder->take();
    });
}

TextPieceReader::TextPieceReader(const QString& file_path)
    : path_(file_path),
      source_(_reading(file_path, [&] { return std::make_unique<Source>(file_path, _open_input(file_path), false); }))
{
    // Nothing was handed over yet: a start over here is no news to the reader's user.
    source_->started_over = false;
}

TextPieceReader::~TextPieceReader() = default;

qsizetype TextPieceReader::file_size() const noexcept { return source_->input->size(); }

bool TextPieceReader::started_over() const noexcept { return started_over_; }

QStringView TextPieceReader::next_piece()
{
    return _reading(path_, [&] {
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
