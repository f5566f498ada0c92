#pragma once

// A window whose title is empty on every platform. Qt never shows an empty
// title under X11: it puts the program's name there instead (a window
// manager would otherwise show nothing, or the window's class). A window
// meant to have no title gets its X11 title properties emptied directly.

class QWidget;

namespace kestrin {

/// @brief Makes @p window (a top-level widget whose windowTitle() is empty)
/// show an empty title bar. Creates its native window when it has none yet;
/// call it before showing the window, so that the window manager never
/// shows another title.
void keep_window_title_empty(QWidget* window);

} // namespace kestrin
