#pragma once

// Frame rates as timecodes count them. A timecode's second holds a whole
// number of frames, the timebase (24, 25, 30 ...); the NTSC rates run a
// thousandth slower than they count (29.97 counts 30 frames a second), and
// at 29.97 and 59.94 a drop-frame count skips labels to stay with the clock.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace kestrin {

/// @brief How an EDL's FCM line says its timecodes are counted.
enum class FrameCountMode { non_drop, drop };

/// @brief A frame rate: the nominal frames per second a timecode counts, at
/// the real rate or a thousandth slower (NTSC), with its labels counted
/// drop-frame or not. Equality is of all three.
class FrameRate {
public:
    /// @brief The largest timebase: a timecode's frame field has at most
    /// three digits.
    static constexpr int MAX_TIMEBASE = 999;

    /// @brief 24 fps.
    constexpr FrameRate() noexcept = default;

    /// @brief The rate of @p timebase frames a second (times 1000/1001 when
    /// @p ntsc), counted drop-frame when @p drop_frame; nothing for a
    /// timebase outside 1..MAX_TIMEBASE, or drop-frame at a rate where it
    /// does not exist (it does at 29.97 and 59.94 alone).
    static constexpr std::optional<FrameRate> make(int timebase, bool ntsc = false, bool drop_frame = false) noexcept
    {
        if (timebase < 1 || timebase > MAX_TIMEBASE)
            return std::nullopt;
        if (drop_frame && !(ntsc && (timebase == 30 || timebase == 60)))
            return std::nullopt;
        return FrameRate(timebase, ntsc, drop_frame);
    }

    /// @brief The frames one second of timecode counts (30 at 29.97).
    constexpr int timebase() const noexcept { return timebase_; }
    /// @brief Whether the rate runs at timebase × 1000/1001.
    constexpr bool ntsc() const noexcept { return ntsc_; }
    /// @brief Whether its labels are counted drop-frame.
    constexpr bool drop_frame() const noexcept { return drop_frame_; }
    constexpr FrameCountMode count_mode() const noexcept
    {
        return drop_frame_ ? FrameCountMode::drop : FrameCountMode::non_drop;
    }
    /// @brief Whether a drop-frame count exists at this rate (29.97, 59.94).
    constexpr bool can_drop_frames() const noexcept { return ntsc_ && (timebase_ == 30 || timebase_ == 60); }

    /// @brief The real rate as a fraction: 24000/1001 at 23.976, 25/1 at 25.
    constexpr std::int64_t numerator() const noexcept { return ntsc_ ? timebase_ * 1000 : timebase_; }
    constexpr std::int64_t denominator() const noexcept { return ntsc_ ? 1001 : 1; }

    /// @brief The same rate, counted as @p mode says; nothing when @p mode
    /// is drop-frame and the rate has none.
    constexpr std::optional<FrameRate> counted(FrameCountMode mode) const noexcept
    {
        return make(timebase_, ntsc_, mode == FrameCountMode::drop);
    }

    friend constexpr bool operator==(const FrameRate&, const FrameRate&) noexcept = default;

private:
    constexpr FrameRate(int timebase, bool ntsc, bool drop_frame) noexcept
        : timebase_(timebase), ntsc_(ntsc), drop_frame_(drop_frame) {}

    int timebase_ = 24;
    bool ntsc_ = false;
    bool drop_frame_ = false;
};

/// @brief The rates a user chooses among, in the order they are offered:
/// 23.976, 24, 25, 29.97 DF, 29.97 NDF, 30, 48, 50, 59.94 DF, 59.94 NDF, 60.
inline constexpr std::array<FrameRate, 11> OFFERED_FRAME_RATES = {
    *FrameRate::make(24, true),       *FrameRate::make(24),       *FrameRate::make(25),
    *FrameRate::make(30, true, true), *FrameRate::make(30, true), *FrameRate::make(30),
    *FrameRate::make(48),             *FrameRate::make(50),       *FrameRate::make(60, true, true),
    *FrameRate::make(60, true),       *FrameRate::make(60),
};

/// @brief The rate a user or a file names: a number of frames a second
/// ("24", "23.976", "23.98", "29.97", "59,94"; digits of any script; an
/// optional "fps"), then optionally the count: "DF", "drop-frame", "drop
/// frame" or "NDF", "non-drop", "non-drop frame" (any case). A number is
/// taken for the nearest whole or NTSC rate within a third of the step
/// between the two (23.98 is 23.976, 23.99 is neither). Without a count an
/// NTSC rate is counted non-drop, as an ALE heading's "FPS 29.97" gives no
/// count: an EDL's FCM line says it. Nothing for any other text, a rate
/// beyond MAX_TIMEBASE, or a drop-frame count at a rate that has none.
std::optional<FrameRate> parse_frame_rate(QStringView words);

/// @brief The rate of @p frames_per_second frames a second, read from a
/// file: the nearest whole or NTSC rate as parse_frame_rate() takes a
/// number, counted non-drop; nothing for a rate no timecode counts in
/// (12.5, 0, a negative or infinite number, not a number).
std::optional<FrameRate> frame_rate_of_fps(double frames_per_second);

/// @brief The rate of @p numerator / @p denominator frames a second, as
/// frame_rate_of_fps() takes it.
std::optional<FrameRate> frame_rate_of_fraction(std::int64_t numerator, std::int64_t denominator);

/// @brief The rate as it is shown: "23.976", "24", "29.97 DF", "29.97
/// NDF", "59.94 DF" (the count is said only where drop-frame exists).
/// parse_frame_rate() reads it back to the same rate.
QString frame_rate_text(FrameRate rate);

/// @brief The rate's figure alone, without the count: "23.976", "29.97".
QString frame_rate_figure(FrameRate rate);

/// @brief The count an EDL's FCM line names: "DROP FRAME" or "NON-DROP
/// FRAME" (any case, also "DF"/"NDF", "NON DROP FRAME", and the CMX
/// manual's own "N0N-DR0P FRAME" written with zeros); nothing for any other
/// text.
std::optional<FrameCountMode> parse_frame_count_mode(QStringView fcm);

} // namespace kestrin
