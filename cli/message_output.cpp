/*
 * Turns what kestrin-conform prints into stream bytes: raw bytes, paths as native bytes, and
 * messages as single escaped lines. message_line walks the UTF-16 units one by one, sending
 * printable text as UTF-8 and escaping control characters and lone surrogates, while one_line
 * joins the line break that a failure's kind expects.
 */
#include "cli/message_output.h"

#include "common/native_path.h"
#include "conform/conform.h"

#include <QDir>

#include <ostream>

namespace kestrin {

namespace {

// Writes the prefix, then @p digits hex digits from the most significant down; value 0x1B with 2
// digits gives "\x1b".
void _append_hex(QByteArray& out, const char* prefix, unsigned value, int digits)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += HEX[(value >> shift) & 0xF];
}

} // namespace

void write_bytes(std::ostream& stream, const QByteArray& bytes)
{
    stream.write(bytes.constData(), bytes.size());
}

void write_line(std::ostream& stream, const QString& text)
{
    write_bytes(stream, text.toUtf8());
    stream.put('\n');
}

void write_path(std::ostream& stream, const QString& path)
{
    write_bytes(stream, native_path(QDir::toNativeSeparators(path)));
    stream.put('\n');
}

QByteArray message_line(const QString& message)
{
    QByteArray out;
    out.reserve(message.size() + 1);
    const qsizetype size = message.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = message[i].unicode();
        // A valid pair is one character above U+FFFF and must be encoded together; split, each
        // half would land in the escaping branches below.
        if (QChar::isHighSurrogate(c) && i + 1 < size && message[i + 1].isLowSurrogate()) {
            out += message.sliced(i, 2).toUtf8();
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            _append_hex(out, "\\x", c - 0xDC00u, 2); // a stray byte of a file name
        } else if (QChar::isSurrogate(c)) {
            _append_hex(out, "\\u", c, 4);
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            // C0 controls and DEL, e.g. ESC (0x1B) becomes "\x1b".
            _append_hex(out, "\\x", c, 2);
        } else if (c >= 0x80 && c <= 0x9F) {
            _append_hex(out, "\\u", c, 4);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += message.sliced(i, 1).toUtf8();
        }
    }
    out += '\n';
    return out;
}

void write_message(std::ostream& stream, const QString& message) { write_bytes(stream, message_line(message)); }

QString one_line(const ConformError& failure)
{
    const QString& message = failure.message();
    const qsizetype heading_end = message.indexOf(u'\n');
    // A message without a line break needs no joining, whatever its kind.
    if (heading_end < 0)
        return message;
    const QString heading = message.first(heading_end);
    const QString rest = message.mid(heading_end + 1);
    switch (failure.kind()) {
    case ConformError::Kind::empty_edl:
        // "Empty EDL" and its advice, which begins with a space.
        return heading + rest;
    case ConformError::Kind::no_events:
        return heading + QStringLiteral(": ") + rest;
    case ConformError::Kind::failure:
        break;
    }
    // A plain failure keeps its line breaks; they belong to a name and are escaped by
    // message_line.
    return message;
}

} // namespace kestrin
