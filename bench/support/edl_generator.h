#pragma once

// Deterministic CMX 3600 edit decision lists for benchmarks, laid out as an
// editing system writes a long cut: a title and a frame-count-mode line,
// then per event an event line and its comments.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace kestrin::bench {

/// @brief An EDL of @p events events, UTF-8, LF line ends; the same
/// arguments give the same bytes. The mix: about half versioned VFX shots
/// (_v014 or .V3, with .0000, .[1001-1030] and the like behind the token),
/// a quarter camera clips, both with "* FROM CLIP NAME:" comments and often
/// a "* SOURCE FILE:" comment; some events without a name comment; "AX"
/// events (which the reader passes over); audio events; dissolves written
/// as a cut line plus a line with a duration and a TO CLIP NAME comment;
/// now and then a name with non-ASCII letters. Event numbers have three
/// digits, or six when there are more than 999 events.
QByteArray generate_edl(std::size_t events, std::uint32_t seed);

/// @brief Bytes written to a file in a fresh temporary folder, both removed
/// with this object. Throws std::runtime_error when the file cannot be made.
class ScratchFile {
public:
    ScratchFile(const QString& name, const QByteArray& bytes);

    const QString& path() const { return path_; }
    qint64 size() const { return size_; }

private:
    QTemporaryDir dir_;
    QString path_;
    qint64 size_ = 0;
};

} // namespace kestrin::bench
