#include "files/text_file.h"

#include "common/error.h"
#include "files/utf8_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <uchardet/uchardet.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace kestrin {

namespace {

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

/// What one read of a file gives: the bytes, and whether more followed.
struct FileBytes {
    QByteArray bytes;
    bool more_follows = false;
};

/// Reads at most @p limit bytes (all of them when @p limit is negative).
/// Every failure names the file with the system's reason.
FileBytes _read_file(const QString& path, qint64 limit)
{
    QFile file(path);
    // Qt opens a directory without complaint on some platforms; say what it is.
    if (QFileInfo(path).isDir())
        throw KestrinError(QStringLiteral("Cannot open \"%1\": %2")
                               .arg(_shown(path), QString::fromLocal8Bit(std::strerror(EISDIR))));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw KestrinError(QStringLiteral("Cannot open \"%1\": %2").arg(_shown(path), file.errorString()));

    FileBytes result;
    const qint64 size = file.size(); // 0 for pipes and special files: read until the end
    qint64 wanted = limit < 0 ? size : std::min(size, limit);
    result.bytes.reserve(qsizetype(wanted));
    qint64 chunk = std::max<qint64>(wanted, 64 * 1024);
    for (;;) {
        if (limit >= 0 && result.bytes.size() >= limit)
            break;
        if (limit >= 0)
            chunk = std::min<qint64>(chunk, limit - result.bytes.size());
        const qsizetype before = result.bytes.size();
        result.bytes.resize(before + qsizetype(chunk));
        const qint64 got = file.read(result.bytes.data() + before, chunk);
        if (got < 0)
            throw KestrinError(QStringLiteral("Cannot read \"%1\": %2").arg(_shown(path), file.errorString()));
        result.bytes.resize(before + qsizetype(got));
        if (got == 0)
            break;
        chunk = 64 * 1024;
    }
    if (limit >= 0 && result.bytes.size() >= limit) {
        char probe = 0;
        const qint64 got = file.read(&probe, 1);
        if (got < 0)
            throw KestrinError(QStringLiteral("Cannot read \"%1\": %2").arg(_shown(path), file.errorString()));
        result.more_follows = got > 0;
    }
    return result;
}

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

    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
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

/// The one pass after decoding: a leading byte-order mark goes, CR LF and
/// lone CR become LF.
void _normalise(QString& text)
{
    qsizetype read = 0;
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        read = 1;
    const qsizetype first_cr = text.indexOf(u'\r', read);
    if (first_cr < 0) {
        if (read > 0)
            text.remove(0, read);
        return;
    }
    QChar* data = text.data();
    const qsizetype size = text.size();
    qsizetype write = 0;
    if (read > 0) {
        std::memmove(data, data + read, size_t(first_cr - read) * sizeof(QChar));
        write = first_cr - read;
    } else {
        write = first_cr;
    }
    for (read = first_cr; read < size; ++read) {
        const QChar c = data[read];
        if (c == u'\r') {
            data[write++] = u'\n';
            if (read + 1 < size && data[read + 1] == u'\n')
                ++read;
        } else {
            data[write++] = c;
        }
    }
    text.resize(write);
}

[[noreturn]] void _throw_invalid(const QString& path, const QString& shown_encoding, qsizetype at)
{
    throw KestrinError(QStringLiteral("Cannot decode \"%1\" as %2: invalid byte sequence at byte %3")
                           .arg(_shown(path), shown_encoding)
                           .arg(at));
}

[[noreturn]] void _throw_incomplete(const QString& path, const QString& shown_encoding, qsizetype at)
{
    throw KestrinError(
        QStringLiteral("Cannot decode \"%1\" as %2: incomplete byte sequence at the end of the file (byte %3)")
            .arg(_shown(path), shown_encoding)
            .arg(at));
}

QString _decode_utf8(QByteArrayView bytes, const QString& path)
{
    const Utf8Scan scan = scan_utf8(bytes);
    if (scan.valid_end != bytes.size()) {
        if (scan.incomplete_tail)
            _throw_incomplete(path, QStringLiteral("UTF-8"), scan.valid_end);
        _throw_invalid(path, QStringLiteral("UTF-8"), scan.valid_end);
    }
    // Qt's converter is exact on valid input and far quicker than iconv's.
    // It would drop a byte-order mark on its own; we drop it in one place.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

struct IconvCloser {
    void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

/// glibc's "UTF-16" and "UTF-32" read and drop a byte-order mark
/// themselves, and then a second mark would look like the first. Name the
/// byte order instead, so that every decoder leaves the mark to us.
QByteArray _iconv_name(const QString& encoding, QByteArrayView bytes)
{
    const QByteArray name = encoding.toLatin1();
    const auto starts = [&](const char* mark, qsizetype size) { return bytes.startsWith(QByteArrayView(mark, size)); };
    if (encoding.compare(u"UTF-16", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF16", Qt::CaseInsensitive) == 0) {
        if (starts("\xFF\xFE", 2))
            return "UTF-16LE";
        if (starts("\xFE\xFF", 2))
            return "UTF-16BE";
        return "UTF-16BE"; // what glibc assumes without a mark
    }
    if (encoding.compare(u"UTF-32", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF32", Qt::CaseInsensitive) == 0) {
        if (starts("\xFF\xFE\0\0", 4))
            return "UTF-32LE";
        return "UTF-32BE";
    }
    return name;
}

QString _decode_iconv(QByteArrayView bytes, const QString& encoding, const QString& path)
{
    // glibc reads "//IGNORE" and "//TRANSLIT" after a name as leave to skip
    // or replace what does not decode; decoding here is strict.
    const QByteArray name = _iconv_name(encoding, bytes);
    const bool plain_name
        = !encoding.isEmpty() && !encoding.contains(u'/') && QString::fromLatin1(encoding.toLatin1()) == encoding;
    const char* target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t raw = plain_name ? iconv_open(target, name.constData()) : iconv_t(-1);
    if (raw == iconv_t(-1))
        throw KestrinError(QStringLiteral("Cannot decode \"%1\": the encoding \"%2\" is not supported")
                               .arg(_shown(path), encoding));
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(raw);

    // One code unit per byte is enough for nearly every encoding; grow when
    // a converter writes more.
    QString out(bytes.size() + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = size_t(bytes.size());
    qsizetype written = 0; // bytes
    bool flushing = false;
    for (;;) {
        char* out_ptr = reinterpret_cast<char*>(out.data()) + written;
        size_t out_left = size_t(out.size()) * sizeof(QChar) - size_t(written);
        const size_t result = flushing ? iconv(cd.get(), nullptr, nullptr, &out_ptr, &out_left)
                                       : iconv(cd.get(), &in, &in_left, &out_ptr, &out_left);
        const int error = errno;
        written = out_ptr - reinterpret_cast<char*>(out.data());
        if (result != size_t(-1)) {
            if (flushing)
                break;
            flushing = true; // stateful encodings may still owe a character
            continue;
        }
        const qsizetype at = in - bytes.data();
        if (error == E2BIG)
            out.resize(out.size() * 2 + 16);
        else if (error == EILSEQ)
            _throw_invalid(path, encoding, at);
        else if (error == EINVAL)
            _throw_incomplete(path, encoding, at);
        else
            throw KestrinError(QStringLiteral("Cannot decode \"%1\" as %2: %3")
                                   .arg(_shown(path), encoding, QString::fromLocal8Bit(std::strerror(error))));
    }
    out.resize(written / qsizetype(sizeof(QChar)));
    return out;
}

bool _is_utf8_name(const QString& encoding)
{
    return encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 || encoding.compare(u"UTF8", Qt::CaseInsensitive) == 0
        // uchardet names pure ASCII "ASCII"; UTF-8 is ASCII's superset, so
        // a file whose head is ASCII may still hold UTF-8 names further on.
        || encoding.compare(u"ASCII", Qt::CaseInsensitive) == 0;
}

} // namespace

QString detect_file_encoding(const QString& file_path)
{
    const FileBytes head = _read_file(file_path, ENCODING_SAMPLE_SIZE);
    return _detect(head.bytes, head.more_follows);
}

QString detect_encoding(const QByteArray& bytes)
{
    const QByteArrayView all(bytes);
    return _detect(all.first(std::min(all.size(), ENCODING_SAMPLE_SIZE)), all.size() > ENCODING_SAMPLE_SIZE);
}

QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path)
{
    QString text = _is_utf8_name(encoding) ? _decode_utf8(bytes, file_path)
                                           : _decode_iconv(bytes, encoding, file_path);
    _normalise(text);
    return text;
}

QString read_text_file(const QString& file_path)
{
    // One read serves both the guess (its first bytes) and the decoding.
    const QByteArray bytes = _read_file(file_path, -1).bytes;
    return decode_text(bytes, detect_encoding(bytes), file_path);
}

} // namespace kestrin
