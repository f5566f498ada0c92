#pragma once

// Timecodes as frame counts: "01:00:00:00" at 24 fps is frame 86,400 of the
// day. A drop-frame count (29.97 and 59.94) skips labels, not frames: at
// 29.97 the labels ;00 and ;01 of every minute but each tenth do not exist
// (;00 to ;03 at 59.94), which keeps the count with the clock. A label that
// cannot be (a frame at or above the rate, 60 minutes, a skipped label) is
// a fault the caller can say, never a count.

#include "records/frame_rate.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace kestrin {

/// @brief The four fields of a timecode, as written.
struct TimecodeLabel {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    friend bool operator==(const TimecodeLabel&, const TimecodeLabel&) = default;
};

/// @brief Why a timecode has no frame count.
enum class TimecodeFault {
    none,
    not_a_timecode,   ///< not four fields of digits: "hh:mm:ss:ff"
    hours,            ///< 24 or more: a day counts 00 to 23
    minutes,          ///< 60 or more
    seconds,          ///< 60 or more
    frames,           ///< at or above the rate's timebase
    skipped_label,    ///< a label a drop-frame count skips (00:01:00;00)
    no_drop_frame,    ///< drop-frame counting asked at a rate that has none
    outside_a_day,    ///< a frame count below 0 or beyond the last of a day
};

/// @brief A frame count, or the fault that leaves a timecode without one.
struct FrameCount {
    std::int64_t frames = 0;             ///< frames since 00:00:00:00, when fault is none
    TimecodeFault fault = TimecodeFault::none;
    QString problem;                     ///< the fault in words, naming the field; empty when none

    explicit operator bool() const noexcept { return fault == TimecodeFault::none; }
};

/// @brief The four fields of @p text, without looking at their values:
/// hours of one or two digits, then minutes, seconds and frames of two
/// digits each (three for frames when the timebase @p rate has is above
/// 100), parted by ":", ";" or "." in any mix, as EDLs write them
/// ("01:00:00:00", "01:00:00;00", "01;00;00;00", "01.00.00.00"). Digits of
/// any script count; whitespace around the text is not part of it.
/// Nothing for any other text.
std::optional<TimecodeLabel> parse_timecode_label(QStringView text, FrameRate rate = FrameRate());

/// @brief The frame count of @p label at @p rate, counted as @p mode says
/// (an EDL's FCM line; for media, what its header says): frames since
/// 00:00:00:00, from 0 to frames_per_day() - 1.
FrameCount count_label(const TimecodeLabel& label, FrameRate rate, FrameCountMode mode);

/// @brief count_label() of the label @p text holds (parse_timecode_label()).
FrameCount count_timecode(QStringView text, FrameRate rate, FrameCountMode mode);

/// @brief The frames one day of timecode counts at @p rate in @p mode
/// (2,073,600 at 24; 2,589,408 at 29.97 drop-frame); 0 when @p mode is
/// drop-frame and the rate has none.
std::int64_t frames_per_day(FrameRate rate, FrameCountMode mode) noexcept;

/// @brief The label of frame @p frames at @p rate in @p mode; fault
/// outside_a_day (or no_drop_frame) when it has none.
struct LabelOfCount {
    TimecodeLabel label;
    TimecodeFault fault = TimecodeFault::none;
    explicit operator bool() const noexcept { return fault == TimecodeFault::none; }
};
LabelOfCount label_of_count(std::int64_t frames, FrameRate rate, FrameCountMode mode);

/// @brief @p label as text: "01:00:00:00", with ";" before the frames in a
/// drop-frame count ("01:00:00;00"); two digits a field, three for frames
/// above a timebase of 100.
QString timecode_text(const TimecodeLabel& label, FrameRate rate, FrameCountMode mode);

/// @brief The text of frame @p frames (label_of_count(), timecode_text());
/// nothing when it has no label.
std::optional<QString> timecode_of_count(std::int64_t frames, FrameRate rate, FrameCountMode mode);

} // namespace kestrin
