#include "files/text_encoder.h"

#include "common/error.h"

#include <QSysInfo>

#include <iconv.h>

#include <cerrno>

namespace kestrin {

namespace {

/// The byte order of QChar in memory, as iconv names it.
const char* _native_utf16() noexcept
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

std::optional<QStringEncoder::Encoding> _qt_encoding(const QString& encoding) noexcept
{
    if (encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0)
        return QStringEncoder::Utf8;
    if (encoding.compare(u"UTF-16LE", Qt::CaseInsensitive) == 0)
        return QStringEncoder::Utf16LE;
    if (encoding.compare(u"UTF-16BE", Qt::CaseInsensitive) == 0)
        return QStringEncoder::Utf16BE;
    return std::nullopt;
}

/// iconv from the native UTF-16 into @p encoding, or (iconv_t)-1.
iconv_t _open(const QString& encoding)
{
    // glibc reads "//IGNORE" and "//TRANSLIT" after a name as leave to drop
    // or replace what cannot be written; encoding here is strict.
    const QByteArray name = encoding.toLatin1();
    if (encoding.isEmpty() || encoding.contains(u'/') || QString::fromLatin1(name) != encoding)
        return iconv_t(-1);
    return iconv_open(name.constData(), _native_utf16());
}

} // namespace

/// An iconv converter for writing, and a second one for the checks, so that
/// a check never disturbs the state of a stateful encoding mid-stream.
struct TextEncoder::Iconv {
    explicit Iconv(iconv_t cd) : writer(cd) {}
    ~Iconv()
    {
        iconv_close(writer);
        if (checker != iconv_t(-1))
            iconv_close(checker);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    iconv_t writer;
    iconv_t checker = iconv_t(-1);
};

namespace {

enum class Converted { done, unencodable };

/// Runs @p cd over @p text (or, with a null @p text, flushes its state),
/// appending to @p out.
Converted _convert(iconv_t cd, const QStringView* text, QByteArray& out)
{
    char* in = text != nullptr ? reinterpret_cast<char*>(const_cast<QChar*>(text->data())) : nullptr;
    size_t in_left = text != nullptr ? size_t(text->size()) * sizeof(QChar) : 0;
    qsizetype room = (text != nullptr ? text->size() : 0) + 16;
    for (;;) {
        const qsizetype used = out.size();
        out.resize(used + room);
        char* write = out.data() + used;
        size_t out_left = size_t(room);
        const size_t result = text != nullptr ? iconv(cd, &in, &in_left, &write, &out_left)
                                              : iconv(cd, nullptr, nullptr, &write, &out_left);
        const int error = errno;
        out.truncate(write - out.constData());
        if (result != size_t(-1))
            return Converted::done;
        if (error == E2BIG) {
            room = room * 2;
            continue;
        }
        // EILSEQ: a character the encoding lacks; EINVAL: a lone high
        // surrogate at the end, which no encoding can hold either.
        return Converted::unencodable;
    }
}

} // namespace

TextEncoder::TextEncoder(const QString& encoding) : encoding_(encoding)
{
    if (const std::optional<QStringEncoder::Encoding> qt = _qt_encoding(encoding)) {
        qt_.emplace(*qt);
        return;
    }
    const iconv_t cd = _open(encoding);
    if (cd == iconv_t(-1))
        throw KestrinError(QStringLiteral("Cannot write text in the encoding \"%1\": it is not supported").arg(encoding));
    iconv_ = std::make_unique<Iconv>(cd);
}

TextEncoder::~TextEncoder() = default;

bool TextEncoder::can_encode(QStringView text)
{
    if (qt_)
        return text.isValidUtf16();
    if (iconv_->checker == iconv_t(-1)) {
        iconv_->checker = _open(encoding_);
        if (iconv_->checker == iconv_t(-1))
            return false;
    }
    QByteArray scratch;
    const bool fits = _convert(iconv_->checker, &text, scratch) == Converted::done
        && _convert(iconv_->checker, nullptr, scratch) == Converted::done;
    iconv(iconv_->checker, nullptr, nullptr, nullptr, nullptr); // afresh for the next check
    return fits;
}

void TextEncoder::append(QStringView text, QByteArray& out)
{
    if (text.isEmpty())
        return;
    if (qt_) {
        const qsizetype used = out.size();
        out.resize(used + qt_->requiredSpace(text.size()));
        char* end = qt_->appendToBuffer(out.data() + used, text);
        out.truncate(end - out.constData());
        return;
    }
    if (_convert(iconv_->writer, &text, out) != Converted::done)
        throw KestrinError(QStringLiteral("Cannot write \"%1\" in the encoding \"%2\"").arg(text.toString(), encoding_));
}

void TextEncoder::finish(QByteArray& out)
{
    if (iconv_ && _convert(iconv_->writer, nullptr, out) != Converted::done)
        throw KestrinError(QStringLiteral("Cannot end the text in the encoding \"%1\"").arg(encoding_));
}

} // namespace kestrin
