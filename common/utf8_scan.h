#pragma once

// A strict UTF-8 check shared by encoding detection and decoding, so that
// both agree on what is UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF (the same rules as glibc's iconv).

#include <QByteArrayView>

namespace kestrin {

/// @brief What a scan of bytes as UTF-8 found.
struct Utf8Scan {
    /// Bytes [0, valid_end) are whole, valid sequences; valid_end is the
    /// size of the input when all of it is.
    qsizetype valid_end = 0;
    /// The bytes from valid_end to the end are the valid start of a
    /// multi-byte sequence that the end of the input cuts off.
    bool incomplete_tail = false;
    /// A multi-byte sequence lies before valid_end, or the cut one at the end.
    bool has_multibyte = false;
};

/// @brief Scans @p bytes as UTF-8, stopping at the first fault.
Utf8Scan scan_utf8(QByteArrayView bytes) noexcept;

} // namespace kestrin
