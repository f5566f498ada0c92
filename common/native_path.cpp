/*
 * Carries file names between system bytes and QString without loss: each valid UTF-8 run is
 * decoded, each stray byte becomes a lone surrogate, and native_path turns both back.
 */
#include "common/native_path.h"

#include "common/error.h"
#include "common/utf8_scan.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrin {

namespace {

constexpr char16_t ESCAPE_BASE = 0xDC00;

// Bytes below 0x80 are valid UTF-8, so only this range is escaped.
bool _is_escaped_byte(char16_t unit) noexcept { return unit >= 0xDC80 && unit <= 0xDCFF; }


} // namespace

QString path_from_native(QByteArrayView bytes)
{
    QString path;
    path.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(at);
        const Utf8Scan scan = scan_utf8(rest);
        // For "a\xFFb", the first scan decodes "a", 0xFF becomes U+DCFF, and the next scan starts
        // at "b".
        path += QString::fromUtf8(rest.first(scan.valid_end));
        at += scan.valid_end;
        if (at < bytes.size()) {
            // One byte that starts no valid sequence; the scan goes on after it.
            path += QChar(char16_t(ESCAPE_BASE + static_cast<unsigned char>(bytes[at])));
            ++at;
        }
    }
    return path;
}

QByteArray native_path(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype run_start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate that follows a high one is half of a real character.
        const bool paired = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
        if (!_is_escaped_byte(unit) || paired)
            continue;
        // The run before an escaped unit is encoded as UTF-8 and the unit written as unit -
        // 0xDC00: U+DCFF gives back 0xFF.
        bytes += path.sliced(run_start, i - run_start).toUtf8();
        bytes += char(unit - ESCAPE_BASE);
        run_start = i + 1;
    }
    bytes += path.sliced(run_start).toUtf8();
    return bytes;
}

QString name_without_extension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    qsizetype first_other = 0;
    while (first_other < name.size() && name[first_other] == u'.')
        ++first_other;
    const qsizetype last_dot = name.lastIndexOf(u'.');
    // "..edl" has first_other 2 and its last dot at 1, so it stays whole; "a.b" gives "a".
    return last_dot > first_other ? name.left(last_dot) : name;
}

} // namespace kestrin
