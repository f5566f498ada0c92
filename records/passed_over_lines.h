#pragma once

#include <cstddef>

namespace kestrin {

/// @brief Why the EDL reader passed over an event-like line, the first
/// cause that applies in this order (classify_passed_over_line says how
/// each is told).
enum class PassOverCause {
    none,         ///< not an event-like line, or read as an event
    ax_reel,      ///< the reel begins with "AX"
    transition,   ///< a transition with a duration
    other_track,  ///< a track code other than V, A and C letters
    drop_frame,   ///< a timecode written with a semicolon
    other,        ///< anything else
};

/// @brief How many event-like lines an EDL read passed over, by cause.
struct PassedOverLines {
    std::size_t ax_reels = 0;
    std::size_t transitions = 0;
    std::size_t other_tracks = 0;
    std::size_t drop_frame = 0;
    std::size_t other = 0;

    /// @brief Counts one line under @p cause; none counts nothing.
    void add(PassOverCause cause) noexcept
    {
        switch (cause) {
        case PassOverCause::none: break;
        case PassOverCause::ax_reel: ++ax_reels; break;
        case PassOverCause::transition: ++transitions; break;
        case PassOverCause::other_track: ++other_tracks; break;
        case PassOverCause::drop_frame: ++drop_frame; break;
        case PassOverCause::other: ++other; break;
        }
    }

    std::size_t total() const noexcept { return ax_reels + transitions + other_tracks + drop_frame + other; }

    bool operator==(const PassedOverLines&) const = default;
};

/// @brief What kind of line, other than an event line, the default reading
/// leaves out of the list it writes (classify_left_out_line says how each
/// is told).
enum class LeftOutKind {
    none,            ///< nothing is lost: empty, the header, a frame-count mode, the marker
    motion_effect,   ///< "M2 ...": a speed change of the event before it
    locator,         ///< "* LOC: ...": a locator, with its note
    colour_decision, ///< "* ASC_SOP ..." or "* ASC_SAT ...": a colour decision
    audio,           ///< "AUD ...": the event's further audio channels
    comment,         ///< any other comment ("* SOURCE FILE: ...", a name comment not taken)
    other,           ///< anything else ("SPLIT: ...", "EFFECTS NAME IS ...")
};

/// @brief How many lines other than event lines the default reading left
/// out, by kind. The whole cut keeps every line, so it leaves out none.
struct LeftOutLines {
    std::size_t motion_effects = 0;
    std::size_t locators = 0;
    std::size_t colour_decisions = 0;
    std::size_t audio = 0;
    std::size_t comments = 0;
    std::size_t other = 0;

    /// @brief Counts one line of @p kind; none counts nothing.
    void add(LeftOutKind kind) noexcept
    {
        switch (kind) {
        case LeftOutKind::none: break;
        case LeftOutKind::motion_effect: ++motion_effects; break;
        case LeftOutKind::locator: ++locators; break;
        case LeftOutKind::colour_decision: ++colour_decisions; break;
        case LeftOutKind::audio: ++audio; break;
        case LeftOutKind::comment: ++comments; break;
        case LeftOutKind::other: ++other; break;
        }
    }

    std::size_t total() const noexcept
    {
        return motion_effects + locators + colour_decisions + audio + comments + other;
    }

    bool operator==(const LeftOutLines&) const = default;
};

} // namespace kestrin
