#include "files/strict_decoder.h"

#include "common/utf8_scan.h"
#include "files/input_bytes.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrin {

namespace {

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

} // namespace

bool same_decoding(const QString& one, const QString& other)
{
    return (_is_utf8_name(one) && _is_utf8_name(other)) || one.compare(other, Qt::CaseInsensitive) == 0;
}

QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path, TextForm* form)
{
    return reading_file(file_path, [&] {
        StrictDecoder decoder(encoding, file_path, bytes, bytes.size() + 1, form != nullptr);
        decoder.feed(bytes, true);
        if (form != nullptr)
            *form = decoder.form();
        return decoder.take();
    });
}

StrictDecoder::StrictDecoder(const QString& encoding, const QString& path, QByteArrayView first_bytes,
                             qsizetype capacity, bool record_form)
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
                                   .arg(shown_path(path), encoding));
        iconv_.reset(cd);
        form_.encoding = QString::fromLatin1(_iconv_name(encoding, first_bytes));
    }
    // One code unit per byte is enough for UTF-8 and nearly every other
    // encoding; the buffer grows when a converter writes more.
    text_ = QString(capacity, Qt::Uninitialized);
}

void StrictDecoder::feed(QByteArrayView chunk, bool last)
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
    _normalise(from);
    if (last && after_cr_) { // the file ends in a CR
        after_cr_ = false;
        _line_ended(LineEnd::cr);
    }
}

void StrictDecoder::drop_front(qsizetype units) noexcept
{
    if (units <= 0)
        return;
    QChar* data = text_.data();
    std::memmove(data, data + units, size_t(written_ - units) * sizeof(QChar));
    written_ -= units;
}

QString StrictDecoder::take()
{
    text_.resize(written_);
    return std::move(text_);
}

void StrictDecoder::_feed_utf8(QByteArrayView data, bool last)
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

void StrictDecoder::_feed_iconv(QByteArrayView data, bool last)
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
                                   .arg(shown_path(path_), encoding_, system_reason(error)));
        }
    }
    offset_ += in - data.data();
}

/// The one pass over new text: a byte-order mark at the very start goes,
/// CR LF and lone CR become LF. A CR that ends one piece and a LF that
/// begins the next are one line end. Between two CRs the text is moved as a
/// block, its LFs counted only when the form is recorded.
void StrictDecoder::_normalise(qsizetype from)
{
    if (from == written_)
        return;
    QChar* data = text_.data();
    qsizetype read = from;
    if (at_start_) {
        at_start_ = false;
        if (data[read] == QChar(0xFEFF)) {
            form_.byte_order_mark = record_form_;
            ++read;
        }
    }
    if (after_cr_ && read < written_) {
        // The CR that ended the previous piece; its LF is written already.
        after_cr_ = false;
        const bool crlf = data[read] == u'\n';
        _line_ended(crlf ? LineEnd::crlf : LineEnd::cr);
        if (crlf)
            ++read;
    }
    qsizetype write = from;
    while (read < written_) {
        const QStringView rest(data + read, written_ - read);
        const qsizetype cr = rest.indexOf(u'\r');
        const qsizetype stretch = cr < 0 ? rest.size() : cr;
        if (record_form_) {
            const auto lfs = std::size_t(std::count(rest.begin(), rest.begin() + stretch, u'\n'));
            if (lfs > 0) {
                form_.add_line_end(lines_, LineEnd::lf);
                lines_ += lfs;
            }
        }
        if (read != write)
            std::memmove(data + write, data + read, size_t(stretch) * sizeof(QChar));
        write += stretch;
        read += stretch;
        if (cr < 0)
            break;
        data[write++] = u'\n';
        if (++read == written_) {
            after_cr_ = true; // decided by what the next piece begins with
            break;
        }
        if (data[read] == u'\n') {
            _line_ended(LineEnd::crlf);
            ++read;
        } else {
            _line_ended(LineEnd::cr);
        }
    }
    written_ = write;
}

void StrictDecoder::_line_ended(LineEnd end)
{
    if (record_form_)
        form_.add_line_end(lines_++, end);
}

/// Room for at least @p units more code units.
void StrictDecoder::_ensure_room(qsizetype units)
{
    if (text_.size() - written_ >= units)
        return;
    text_.resize(std::max(written_ + units, text_.size() * 2));
}

void StrictDecoder::_throw(const char* reason, qsizetype at) const
{
    throw DecodeFailure(QStringLiteral("Cannot decode \"%1\" as %2: %3")
                            .arg(shown_path(path_), encoding_, QString::fromLatin1(reason).arg(at)));
}

} // namespace kestrin
