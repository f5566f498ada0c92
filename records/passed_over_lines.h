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

} // namespace kestrin
