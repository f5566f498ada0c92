#pragma once

// The fields of an event line as the EDL readers keep them: the one-letter
// codes as literals, the other texts as copies.

#include "records/edl_document.h"

#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief @p code as kept, or @p fallback when the line has none. The short
/// codes are nearly always these; literals cost no allocation.
inline QString event_code_text(QStringView code, const QString& fallback)
{
    if (code.isEmpty())
        return fallback;
    if (code.size() == 1) {
        switch (code.front().unicode()) {
        case u'V':
            return QStringLiteral("V");
        case u'A':
            return QStringLiteral("A");
        case u'C':
            return QStringLiteral("C");
        case u'D':
            return QStringLiteral("D");
        default:
            break;
        }
    }
    return code.toString();
}

/// @brief Fills the eight fields of @p clip that its line holds from the
/// groups of @p match (views into the line); the clip name is the reader's.
template <typename LineMatch>
void fill_event_fields(EdlClip& clip, const LineMatch& match)
{
    clip.event = match.event.toString();
    clip.reel = match.reel.toString();
    clip.tracks = event_code_text(match.tracks, QStringLiteral("V"));
    clip.transition = event_code_text(match.transition, QStringLiteral("C"));
    clip.src_in = Timecode(match.src_in);
    clip.src_out = Timecode(match.src_out);
    clip.rec_in = Timecode(match.rec_in);
    clip.rec_out = Timecode(match.rec_out);
}

} // namespace kestrin
