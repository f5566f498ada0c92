#include "files/image_sequence.h"

#include "common/text_rules.h"

#include <algorithm>

namespace kestrin {

std::optional<std::int64_t> frame_number_of(QStringView file_name)
{
    // The stem as the delivery folder takes it: the name before its last
    // dot, unless that dot begins the name.
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const QStringView stem = dot > 0 ? file_name.first(dot) : file_name;
    // The digits at the end of the stem, read backwards code point by code
    // point (a digit of another script may lie beyond the BMP).
    qsizetype begin = stem.size();
    int count = 0;
    while (begin > 0) {
        qsizetype at = begin - 1;
        char32_t c = stem[at].unicode();
        if (stem[at].isLowSurrogate() && at > 0 && stem[at - 1].isHighSurrogate()) {
            --at;
            c = QChar::surrogateToUcs4(stem[at], stem[at + 1]);
        }
        if (digit_value(c) < 0)
            break;
        begin = at;
        ++count;
    }
    if (count == 0 || count > 18)
        return std::nullopt;
    std::int64_t number = 0;
    for (const char32_t c : stem.sliced(begin).toUcs4())
        number = number * 10 + digit_value(c);
    return number;
}

SequenceFrames sequence_frames(std::span<const QString> file_names)
{
    SequenceFrames sequence;
    std::vector<std::int64_t> numbers;
    numbers.reserve(file_names.size());
    for (const QString& name : file_names) {
        if (const std::optional<std::int64_t> number = frame_number_of(name))
            numbers.push_back(*number);
        else
            ++sequence.unnumbered;
    }
    std::sort(numbers.begin(), numbers.end());
    const auto repeats = std::unique(numbers.begin(), numbers.end());
    sequence.repeated = std::size_t(numbers.end() - repeats);
    numbers.erase(repeats, numbers.end());
    if (numbers.empty())
        return sequence;
    sequence.first = numbers.front();
    sequence.last = numbers.back();
    sequence.frames = std::int64_t(numbers.size());
    for (std::size_t at = 1; at < numbers.size(); ++at)
        if (numbers[at] > numbers[at - 1] + 1)
            sequence.gaps.push_back(FrameGap{numbers[at - 1] + 1, numbers[at] - 1});
    return sequence;
}

} // namespace kestrin
