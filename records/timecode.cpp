/*
 * Keeps a timecode's text either in place, as the bytes of a short all-ASCII text, or as a
 * QString, and every reader branches on which one the variant holds. The constructor picks by
 * content alone, so equal texts are always kept alike, which the comparisons rely on.
 */
#include "records/timecode.h"

#include <algorithm>

namespace kestrin {

Timecode::Timecode(QStringView text)
{
    // Code units below 0x80 each become one char unchanged; any other code unit sends the text to
    // the QString.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || text.size() > INLINE_SIZE) {
        text_ = text.toString();
        return;
    }
    InPlace in_place;
    std::transform(text.begin(), text.end(), in_place.chars.begin(),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
    // The size is at most INLINE_SIZE (22) here, so it fits the byte.
    in_place.size = static_cast<std::uint8_t>(text.size());
    text_ = in_place;
}

qsizetype Timecode::size() const noexcept
{
    if (const auto* in_place = std::get_if<InPlace>(&text_))
        return in_place->size;
    return std::get<QString>(text_).size();
}

QLatin1StringView Timecode::ascii() const noexcept
{
    if (const auto* in_place = std::get_if<InPlace>(&text_))
        return QLatin1StringView(in_place->chars.data(), in_place->size);
    // This is a null view, not an empty one. An empty text kept in place still gives a non-null
    // view, so callers can tell the two kinds apart.
    return QLatin1StringView();
}

QString Timecode::toString() const
{
    if (const auto* in_place = std::get_if<InPlace>(&text_))
        return QString::fromLatin1(in_place->chars.data(), in_place->size);
    return std::get<QString>(text_);
}

bool operator==(const Timecode& a, const Timecode& b) noexcept
{
    // A text that can lie in place always does: texts kept differently differ.
    const QLatin1StringView x = a.ascii();
    const QLatin1StringView y = b.ascii();
    if (!x.isNull() || !y.isNull())
        return !x.isNull() && !y.isNull() && x == y;
    return std::get<QString>(a.text_) == std::get<QString>(b.text_);
}

bool operator==(const Timecode& a, QStringView b) noexcept
{
    if (const QLatin1StringView ascii = a.ascii(); !ascii.isNull())
        return b == ascii;
    return b == std::get<QString>(a.text_);
}

} // namespace kestrin
