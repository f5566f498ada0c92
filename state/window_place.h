#pragma once

// Where the main window stood when Kestrin last closed, so that it opens
// there again. State, not a preference: it lives in "window.json" of the
// state folder, beside the recent-files list, and the preferences file keeps
// its exact layout.

#include <QRect>
#include <QString>

#include <optional>

namespace kestrin {

/// @brief The main window's place.
struct WindowPlace {
    /// The window's area without its frame, as it is when not maximised,
    /// in the desktop's pixel coordinates.
    QRect geometry;
    bool maximised = false;

    bool operator==(const WindowPlace&) const = default;
};

class WindowPlaceStore {
public:
    /// @brief The largest file read: the place takes a hundred bytes.
    static constexpr qsizetype MOST_BYTES = 64 * 1024;
    /// @brief The largest width or height taken, in pixels; beyond it a
    /// stored value is no window's.
    static constexpr int MOST_PIXELS = 1 << 16;

    /// @brief The place kept in "window.json" of @p folder (made when first
    /// written); with an empty @p folder nothing is ever kept.
    explicit WindowPlaceStore(const QString& folder);

    /// @brief The stored place. Read as the recent-files list is: a regular
    /// file only (a link to one included), without blocking, at most
    /// MOST_BYTES. Nothing when there is none, or when what is there is not
    /// a place (damaged, an empty or huge size): the window then opens
    /// centred, and the next store replaces a damaged file, which held
    /// nothing worth keeping.
    std::optional<WindowPlace> read() const;

    /// @brief Stores @p place onto the file's own name (a symbolic link
    /// there gives way; the file it led to is never written). Anything at
    /// the name that is no regular file (a named pipe, a folder) is left
    /// alone. A failure is not the user's concern: the place is a
    /// convenience, and the window opens centred next time.
    void store(const WindowPlace& place) const;

    /// @brief The file the place is kept in; empty when none.
    const QString& file() const noexcept { return file_; }

private:
    QString file_;
};

} // namespace kestrin
