#include "records/frame_rate.h"

#include "common/text_rules.h"

#include <cmath>
#include <limits>

namespace kestrin {

namespace {

/// Code points of a UTF-16 view, one at a time (a lone surrogate stands
/// for itself, and so is no digit).
class CodePoints {
public:
    explicit CodePoints(QStringView text) : text_(text) {}

    bool at_end() const noexcept { return at_ >= text_.size(); }

    char32_t peek() const noexcept
    {
        const char16_t high = text_[at_].unicode();
        if (QChar::isHighSurrogate(high) && at_ + 1 < text_.size() && QChar::isLowSurrogate(text_[at_ + 1].unicode()))
            return QChar::surrogateToUcs4(high, text_[at_ + 1].unicode());
        return high;
    }

    void next() noexcept { at_ += peek() > 0xFFFF ? 2 : 1; }
    QStringView rest() const noexcept { return text_.sliced(at_); }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

/// The rest of a rate's words without spaces, hyphens and underscores, in
/// ASCII capitals; nothing when it holds any other character than ASCII.
std::optional<QString> _squeezed_ascii(QStringView words)
{
    QString squeezed;
    for (const QChar c : words) {
        if (is_whitespace(c) || c == u'-' || c == u'_')
            continue;
        if (c.unicode() >= 0x80)
            return std::nullopt;
        squeezed.append(c.toUpper());
    }
    return squeezed;
}

double _rate_of(int timebase, bool ntsc) { return ntsc ? timebase * 1000.0 / 1001.0 : double(timebase); }

} // namespace

std::optional<FrameRate> frame_rate_of_fps(double frames_per_second)
{
    if (!std::isfinite(frames_per_second) || frames_per_second <= 0.0
        || frames_per_second > 2.0 * FrameRate::MAX_TIMEBASE)
        return std::nullopt;
    // The rates near the number: the whole ones around it and the NTSC ones
    // around it. The nearest is taken when it stands nearer than a third of
    // the way to the next nearest, so that a rounded figure (23.98, 29.97)
    // finds its rate and one halfway between two rates finds neither. Rates
    // beyond the largest timebase count as neighbours, never as the rate.
    struct Candidate {
        int timebase;
        bool ntsc;
        double distance;
    };
    Candidate nearest{0, false, std::numeric_limits<double>::infinity()};
    Candidate second = nearest;
    const int whole = int(std::floor(frames_per_second));
    const int slowed = int(std::floor(frames_per_second * 1.001));
    const Candidate candidates[] = {
        {whole, false, 0.0},  {whole + 1, false, 0.0}, {slowed, true, 0.0},
        {slowed + 1, true, 0.0}, {whole - 1, false, 0.0}, {slowed - 1, true, 0.0},
    };
    for (Candidate candidate : candidates) {
        if (candidate.timebase < 1)
            continue;
        candidate.distance = std::abs(frames_per_second - _rate_of(candidate.timebase, candidate.ntsc));
        if (candidate.distance < nearest.distance) {
            second = nearest;
            nearest = candidate;
        } else if (candidate.distance < second.distance) {
            second = candidate;
        }
    }
    // Above zero there are always a whole and an NTSC rate at or above it.
    const double step = std::abs(_rate_of(nearest.timebase, nearest.ntsc) - _rate_of(second.timebase, second.ntsc));
    if (nearest.distance > step / 3.0)
        return std::nullopt;
    return FrameRate::make(nearest.timebase, nearest.ntsc);
}

std::optional<FrameRate> frame_rate_of_fraction(std::int64_t numerator, std::int64_t denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return std::nullopt;
    return frame_rate_of_fps(double(numerator) / double(denominator));
}

std::optional<FrameRate> parse_frame_rate(QStringView words)
{
    CodePoints at(trimmed_view(words));
    // The number: digits, then optionally a decimal point (or comma) and
    // more digits. Seven digits already lie beyond every rate.
    double value = 0.0;
    int whole_digits = 0;
    for (int digit; !at.at_end() && (digit = digit_value(at.peek())) >= 0; at.next()) {
        if (++whole_digits > 7)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (whole_digits == 0)
        return std::nullopt;
    if (!at.at_end() && (at.peek() == U'.' || at.peek() == U',')) {
        at.next();
        double scale = 0.1;
        int fraction_digits = 0;
        for (int digit; !at.at_end() && (digit = digit_value(at.peek())) >= 0; at.next(), scale /= 10) {
            ++fraction_digits;
            value += digit * scale;
        }
        if (fraction_digits == 0)
            return std::nullopt;
    }
    std::optional<QString> count = _squeezed_ascii(at.rest());
    if (!count)
        return std::nullopt;
    if (count->startsWith(u"FPS"))
        count->remove(0, 3);
    std::optional<FrameRate> rate = frame_rate_of_fps(value);
    if (!rate || count->isEmpty())
        return rate;
    if (*count == u"DF" || *count == u"DROPFRAME" || *count == u"DROP")
        return rate->counted(FrameCountMode::drop);
    if (*count == u"NDF" || *count == u"NONDROPFRAME" || *count == u"NONDROP")
        return rate;
    return std::nullopt;
}

QString frame_rate_figure(FrameRate rate)
{
    if (!rate.ntsc())
        return QString::number(rate.timebase());
    // Three decimals at most, without trailing zeros: 23.976, 29.97.
    QString figure = QString::number(_rate_of(rate.timebase(), true), 'f', 3);
    while (figure.endsWith(u'0'))
        figure.chop(1);
    if (figure.endsWith(u'.'))
        figure.chop(1);
    return figure;
}

QString frame_rate_text(FrameRate rate)
{
    if (!rate.can_drop_frames())
        return frame_rate_figure(rate);
    return frame_rate_figure(rate) + (rate.drop_frame() ? QStringLiteral(" DF") : QStringLiteral(" NDF"));
}

std::optional<FrameCountMode> parse_frame_count_mode(QStringView fcm)
{
    std::optional<QString> words = _squeezed_ascii(fcm);
    if (!words)
        return std::nullopt;
    // The CMX 3600 manual's own sample writes "N0N-DR0P FRAME" with zeros.
    words->replace(u'0', u'O');
    if (*words == u"DROPFRAME" || *words == u"DROP" || *words == u"DF")
        return FrameCountMode::drop;
    if (*words == u"NONDROPFRAME" || *words == u"NONDROP" || *words == u"NDF")
        return FrameCountMode::non_drop;
    return std::nullopt;
}

} // namespace kestrin
