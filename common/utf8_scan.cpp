#include "common/utf8_scan.h"

#include <cstdint>
#include <cstring>

namespace kestrin {

Utf8Scan scan_utf8(QByteArrayView bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    bool multibyte = false;
    qsizetype i = 0;
    while (i < n) {
        // Text is mostly ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The well-formed sequences of Unicode's table 3-7: the lead byte
        // fixes the length and the range of the second byte.
        int length = 0;
        unsigned second_low = 0x80;
        unsigned second_high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                second_low = 0xA0; // no overlong forms
            else if (lead == 0xED)
                second_high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                second_low = 0x90;
            else if (lead == 0xF4)
                second_high = 0x8F; // nothing above U+10FFFF
        } else {
            return {i, false, multibyte};
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return {i, true, true};
            const unsigned byte = p[i + k];
            const unsigned low = k == 1 ? second_low : 0x80;
            const unsigned high = k == 1 ? second_high : 0xBF;
            if (byte < low || byte > high)
                return {i, false, multibyte};
        }
        multibyte = true;
        i += length;
    }
    return {n, false, multibyte};
}

} // namespace kestrin
