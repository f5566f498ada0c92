/*
 * Converts between timecode text, its four label fields and a frame count since 00:00:00:00. The
 * text is parsed into a TimecodeLabel, which is range-checked and turned into a count by
 * count_label, with drop-frame labels shifted down by the ones skipped before them. label_of_count
 * reverses this, using frames_per_day to bound the count and to report rates without drop-frame.
 * The rates, the timebase and whether drop-frame exists all come from FrameRate.
 */
#include "records/frame_count.h"

#include "common/text_rules.h"

#include <array>

namespace kestrin {

namespace {

// With 60 seconds a minute, the day count at 24 fps is 1440 × 60 × 24 = 2,073,600.
constexpr int MINUTES_PER_DAY = 24 * 60;

/// The labels a drop-frame count skips at the start of a minute: 2 at
/// 29.97, 4 at 59.94.
constexpr int _dropped_per_minute(FrameRate rate) noexcept { return rate.timebase() / 15; }

/// The digits a label's frame field has at @p rate.
constexpr int _frame_digits(FrameRate rate) noexcept { return rate.timebase() > 100 ? 3 : 2; }

// Any of these separators may follow any field, so "01;00.00:00" parses.
bool _is_separator(char32_t c) noexcept { return c == U':' || c == U';' || c == U'.'; }

QString _two_digits(int value, int width = 2) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Every fault carries a zero count, so a caller must test the fault, not the frames.
FrameCount _fault(TimecodeFault fault, QString problem) { return FrameCount{0, fault, std::move(problem)}; }

/// "24 fps", "29.97 fps drop-frame", "59.94 fps non-drop".
QString _rate_words(FrameRate rate, FrameCountMode mode)
{
    QString words = frame_rate_figure(rate) + QStringLiteral(" fps");
    if (rate.can_drop_frames())
        words += mode == FrameCountMode::drop ? QStringLiteral(" drop-frame") : QStringLiteral(" non-drop");
    return words;
}

} // namespace

std::optional<TimecodeLabel> parse_timecode_label(QStringView text, FrameRate rate)
{
    // Only the ends are trimmed; a space inside the text is neither a digit nor a separator, so it
    // rejects the text.
    text = trimmed_view(text);
    // Each field's value and its count of digits, read code point by code
    // point (a digit of another script may lie beyond the BMP).
    std::array<int, 4> values{};
    std::array<int, 4> digits{};
    std::size_t field = 0;
    for (qsizetype at = 0; at < text.size();) {
        char32_t c = text[at].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[at].unicode(), text[at + 1].unicode());
            width = 2;
        }
        at += width;
        if (_is_separator(c)) {
            // An empty field ("01::00:00") or a fourth separator makes the text no timecode.
            if (digits[field] == 0 || ++field == values.size())
                return std::nullopt;
            continue;
        }
        const int digit = digit_value(c);
        // No field may exceed three digits, which keeps every value below 1000 and far from int
        // overflow.
        if (digit < 0 || ++digits[field] > 3)
            return std::nullopt;
        values[field] = values[field] * 10 + digit;
    }
    // Exactly four fields are needed. A trailing separator gives four fields with an empty last
    // one, which the frame-digit check below then rejects.
    if (field != 3)
        return std::nullopt;
    // Only the hours may have one digit ("1:00:00:00"); a frame field of the wrong width for the
    // rate is rejected even when its value would fit.
    if (digits[0] > 2 || digits[1] != 2 || digits[2] != 2 || digits[3] != _frame_digits(rate))
        return std::nullopt;
    return TimecodeLabel{values[0], values[1], values[2], values[3]};
}

std::int64_t frames_per_day(FrameRate rate, FrameCountMode mode) noexcept
{
    // At 29.97 drop-frame this is 1440 × 60 × 30 = 2,592,000, less 2 × (1440 − 144) = 2,592
    // skipped labels, giving 2,589,408.
    const std::int64_t counted = std::int64_t(MINUTES_PER_DAY) * 60 * rate.timebase();
    if (mode == FrameCountMode::non_drop)
        return counted;
    // A zero day tells label_of_count that drop-frame does not exist at this rate.
    if (!rate.can_drop_frames())
        return 0;
    // Every minute but each tenth skips its first labels.
    return counted - std::int64_t(_dropped_per_minute(rate)) * (MINUTES_PER_DAY - MINUTES_PER_DAY / 10);
}

FrameCount count_label(const TimecodeLabel& label, FrameRate rate, FrameCountMode mode)
{
    const bool drop = mode == FrameCountMode::drop;
    if (drop && !rate.can_drop_frames())
        return _fault(TimecodeFault::no_drop_frame, QStringLiteral("drop-frame counting does not exist at %1")
                                                        .arg(_rate_words(rate, FrameCountMode::non_drop)));
    // The label as text only for a fault: a count costs no allocation.
    const auto text = [&] { return timecode_text(label, rate, mode); };
    // Hours, minutes, seconds and frames are checked in that order, so only the first bad field is
    // reported.
    if (label.hours < 0 || label.hours >= 24)
        return _fault(TimecodeFault::hours, QStringLiteral("%1: hours count 00 to 23").arg(text()));
    if (label.minutes < 0 || label.minutes >= 60)
        return _fault(TimecodeFault::minutes, QStringLiteral("%1: minutes count 00 to 59").arg(text()));
    if (label.seconds < 0 || label.seconds >= 60)
        return _fault(TimecodeFault::seconds, QStringLiteral("%1: seconds count 00 to 59").arg(text()));
    const int timebase = rate.timebase();
    if (label.frames < 0 || label.frames >= timebase)
        return _fault(TimecodeFault::frames, QStringLiteral("%1: frames count %2 to %3 at %4")
                                                 .arg(text(), _two_digits(0, _frame_digits(rate)),
                                                      _two_digits(timebase - 1, _frame_digits(rate)),
                                                      _rate_words(rate, mode)));
    const std::int64_t minutes = std::int64_t(label.hours) * 60 + label.minutes;
    std::int64_t frames = (minutes * 60 + label.seconds) * timebase + label.frames;
    if (drop) {
        const int dropped = _dropped_per_minute(rate);
        // The label 00:01:00;01 at 29.97 is skipped and so has no count, while 00:10:00;00 exists
        // because its minute is a tenth.
        if (label.seconds == 0 && label.frames < dropped && label.minutes % 10 != 0)
            return _fault(TimecodeFault::skipped_label,
                          QStringLiteral("%1 does not exist at %2: the frames %3 to %4 of every minute but each "
                                         "tenth are skipped")
                              .arg(text(), _rate_words(rate, mode), _two_digits(0), _two_digits(dropped - 1)));
        // For 00:01:00;02 at 29.97, the raw count is 1802, less 2 × (1 − 0) = 1800. That is one
        // past 00:00:59;29, which counts 1799.
        frames -= dropped * (minutes - minutes / 10);
    }
    return FrameCount{frames, TimecodeFault::none, {}};
}

FrameCount count_timecode(QStringView text, FrameRate rate, FrameCountMode mode)
{
    const std::optional<TimecodeLabel> label = parse_timecode_label(text, rate);
    if (!label)
        return _fault(TimecodeFault::not_a_timecode,
                      QStringLiteral("\u201C%1\u201D is not a timecode (hh:mm:ss:ff)").arg(text));
    return count_label(*label, rate, mode);
}

LabelOfCount label_of_count(std::int64_t frames, FrameRate rate, FrameCountMode mode)
{
    const std::int64_t day = frames_per_day(rate, mode);
    if (day == 0)
        return {{}, TimecodeFault::no_drop_frame};
    // The valid range runs from 0 to frames_per_day − 1.
    if (frames < 0 || frames >= day)
        return {{}, TimecodeFault::outside_a_day};
    const int timebase = rate.timebase();
    std::int64_t minutes = 0;
    std::int64_t in_minute = 0; // the label's place in its minute, skipped labels counted
    if (mode == FrameCountMode::non_drop) {
        minutes = frames / (60 * timebase);
        in_minute = frames % (60 * timebase);
    } else {
        // Blocks of ten minutes: the first minute of a block keeps all its
        // labels, each of the nine after it starts after the skipped ones.
        const int dropped = _dropped_per_minute(rate);
        const std::int64_t whole_minute = 60 * timebase;
        const std::int64_t short_minute = whole_minute - dropped;
        // At 29.97 a block is 1800 + 9 × 1798 = 17,982 frames.
        const std::int64_t block = whole_minute + 9 * short_minute;
        const std::int64_t in_block = frames % block;
        minutes = frames / block * 10;
        if (in_block < whole_minute) {
            in_minute = in_block;
        } else {
            // For frame 1800 at 29.97, in_block is 1800. The minute is 0 + 1 + 0 = 1, and
            // in_minute is 0 + 2 = 2, giving 00:01:00;02. Adding the dropped labels back places
            // the first kept label after the skipped ones.
            minutes += 1 + (in_block - whole_minute) / short_minute;
            in_minute = (in_block - whole_minute) % short_minute + dropped;
        }
    }
    const TimecodeLabel label{int(minutes / 60), int(minutes % 60), int(in_minute / timebase),
                              int(in_minute % timebase)};
    return {label, TimecodeFault::none};
}

QString timecode_text(const TimecodeLabel& label, FrameRate rate, FrameCountMode mode)
{
    // Only the separator before the frames marks drop-frame. The other separators are always ":".
    const QChar last = mode == FrameCountMode::drop ? u';' : u':';
    return _two_digits(label.hours) + u':' + _two_digits(label.minutes) + u':' + _two_digits(label.seconds) + last
        + _two_digits(label.frames, _frame_digits(rate));
}

std::optional<QString> timecode_of_count(std::int64_t frames, FrameRate rate, FrameCountMode mode)
{
    const LabelOfCount found = label_of_count(frames, rate, mode);
    // Both a count outside the day and a missing drop-frame count give no text here.
    if (!found)
        return std::nullopt;
    return timecode_text(found.label, rate, mode);
}

} // namespace kestrin
