#pragma once

// What the header readers share: the SMPTE timecode word that EXR and DPX
// both hold, and the last step of every reader, which counts the timecode
// at the header's rate and says why it cannot where it cannot.

#include "files/media_header.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrin::media {

/// @brief A timecode word as SMPTE 12M packs it into 32 bits (EXR's
/// timeCode, DPX's television header): binary-coded decimal digits, frames
/// in the lowest byte, hours in the highest, the drop-frame flag at bit 6.
struct SmpteTime {
    TimecodeLabel label;
    bool drop_frame = false;
};

/// @brief The timecode of @p word, or nothing when one of its digits is no
/// decimal digit (@p problem then says the word as it reads: "01:0A:00:00").
std::optional<SmpteTime> decode_smpte_time(std::uint32_t word, QString& problem);

/// @brief A header of which nothing is known, for @p cause.
MediaHeader only_cause(QString cause);

/// @brief The cause for a read of @p bytes that failed: "cannot read: " and
/// the system's reason.
QString unreadable(const HeaderBytes& bytes);

/// @brief The cause for a value that cannot be: "header says …, which
/// cannot be".
QString impossible(const QString& what);

/// @brief The cause for a rate @p what that gives no FrameRate: one that
/// cannot be (none, or not @p positive), or one no timecode counts in
/// ("header says framesPerSecond 25/2, which no timecode counts in").
QString rate_cause(const QString& what, bool positive);

/// @brief Settles @p header once a reader has put in what it found: the
/// rate counted drop-frame where the timecode says so, the start counted
/// from timecode and rate, and the cause when the start stays unknown
/// ("no timecode", "no frame rate", a timecode that cannot be). A cause
/// the reader set stands.
void settle(MediaHeader& header);

} // namespace kestrin::media
