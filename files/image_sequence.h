#pragma once

// The frames an image sequence holds, from its files' names: a delivery's
// sequence SH010_comp_v014.1001.exr ... .1100.exr holds frames 1001 to 1100,
// and a frame that did not arrive is a gap in the numbers.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrin {

/// @brief Frame numbers a sequence lacks, from @p first to @p last, both
/// included.
struct FrameGap {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t count() const noexcept { return last - first + 1; }
    friend bool operator==(const FrameGap&, const FrameGap&) = default;
};

/// @brief What a sequence's names say of its frames.
struct SequenceFrames {
    std::int64_t first = 0;        ///< the lowest frame number (when frames > 0)
    std::int64_t last = 0;         ///< the highest frame number (when frames > 0)
    std::int64_t frames = 0;       ///< the frame numbers there are, each counted once
    std::vector<FrameGap> gaps;    ///< the runs of numbers missing between first and last, in order
    std::size_t repeated = 0;      ///< names whose number an earlier name has (1001 and 01001)
    std::size_t unnumbered = 0;    ///< names without a frame number
    friend bool operator==(const SequenceFrames&, const SequenceFrames&) = default;
};

/// @brief The frame number of a file name: the digits (of any script) that
/// end its name before the extension, as a delivery folder groups frames
/// ("shot_v014.1001.exr" gives 1001, "shot_v014_0042.dpx" 42). Nothing when
/// the name ends in no digits, or in more than 18 of them.
std::optional<std::int64_t> frame_number_of(QStringView file_name);

/// @brief The frames of a sequence whose files are named @p file_names,
/// in any order. Gaps are runs, not lists of numbers, so that a sequence of
/// frames 1 and 1,000,000 costs no more than one of two neighbours; the
/// cost is that of sorting the numbers.
SequenceFrames sequence_frames(std::span<const QString> file_names);

} // namespace kestrin
