#pragma once

// Shared by the fuzz targets and by the unit test that replays their saved
// findings: a property check that throws PropertyViolation (a fuzz target
// turns it into an abort, which libFuzzer saves as a finding; the test into
// a failure), the two ways the bytes of an input become text, and the
// choice of the few events or cells that the costlier checks look at.

#include "common/error.h"
#include "files/text_file.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin::fuzz {

/// @brief A property of the code under test did not hold for an input.
class PropertyViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] inline void fail(const char* what, const QString& detail = {})
{
    std::string message = std::string("property violated: ") + what;
    if (!detail.isEmpty())
        message += "\n  " + detail.toStdString();
    throw PropertyViolation(message);
}

/// @brief Runs @p check on one input; a violated property, or any other
/// exception that escapes, aborts (for libFuzzer to save the input).
template <typename Check>
int run_one(Check check, const std::uint8_t* data, std::size_t size)
{
    try {
        check(data, size);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "an exception of unknown type escaped\n");
        std::abort();
    }
    return 0;
}

#define KESTRIN_FUZZ_CHECK(condition, ...)                                  \
    do {                                                                   \
        if (!(condition))                                                  \
            ::kestrin::fuzz::fail(#condition __VA_OPT__(, ) __VA_ARGS__); \
    } while (false)

inline QByteArray bytes_of(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// What a read of a file gives: the encoding guessed from the bytes (from
/// the first ones, then from all when the text does not decode in the
/// first guess), then a strict decode. When the bytes do not decode (which
/// a read reports as a failure), the lenient UTF-8 reading stands in, so
/// every input still reaches the parser as text a reader could give.
inline QString decoded_text(const QByteArray& bytes)
{
    try {
        return decode_file_bytes(bytes, QStringLiteral("fuzz-input"));
    } catch (const KestrinError&) {
        // Invalid sequences become U+FFFD; the line ends are made LF as a
        // read makes them.
        return decode_text(QString::fromUtf8(bytes).toUtf8(), QStringLiteral("utf-8"),
                           QStringLiteral("fuzz-input"));
    }
}

/// The bytes taken as UTF-16 code units as they stand, lone surrogates and
/// all: no decoder gives such text, but the parsers take any QStringView.
inline QStringView raw_utf16(const std::uint8_t* data, std::size_t size)
{
    return QStringView(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
}

/// @brief What @p parser gives for @p text fed a line at a time, as a
/// file's reader hands over pieces that end at line feeds.
template <typename Parser>
auto fed_by_lines(QStringView text, Parser& parser)
{
    qsizetype begin = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', begin)) {
        parser.feed(text.sliced(begin, lf + 1 - begin));
        begin = lf + 1;
    }
    if (begin < text.size())
        parser.feed(text.sliced(begin));
    return parser.finish();
}

/// @brief A hash of the input's bytes (FNV-1a), the same on every run and
/// build: a finding replays with the same choice of what is checked.
inline std::uint64_t input_hash(const std::uint8_t* data, std::size_t size) noexcept
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3u;
    return hash;
}

/// @brief At most @p most of the positions 0 to @p count - 1, in order and
/// each once: the first, the last, and others picked by @p seed. The checks
/// that cost as much as a whole reading for every event or cell look only
/// at these: over many inputs every position is picked, while one input
/// costs a bounded number of them, not one per event.
inline std::vector<std::size_t> sample_positions(std::size_t count, std::size_t most, std::uint64_t seed)
{
    std::vector<std::size_t> picked;
    if (count == 0 || most == 0)
        return picked;
    if (count <= most) {
        for (std::size_t i = 0; i < count; ++i)
            picked.push_back(i);
        return picked;
    }
    picked.push_back(0);
    if (most > 1)
        picked.push_back(count - 1);
    // splitmix64: a stream of well-mixed numbers from the one seed. Tries
    // are bounded, so a pick that repeats one may leave fewer than most.
    for (std::size_t tries = 0; picked.size() < most && tries < 4 * most; ++tries) {
        seed += 0x9e3779b97f4a7c15u;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z ^= z >> 31;
        const std::size_t position = std::size_t(z % count);
        if (std::find(picked.begin(), picked.end(), position) == picked.end())
            picked.push_back(position);
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

} // namespace kestrin::fuzz
