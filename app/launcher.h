#pragma once

// Handing a file to the user's viewer. An interface, so that tests never
// start one.

#include <QString>

namespace kestrin {

class Launcher {
public:
    virtual ~Launcher() = default;

    /// @brief Asks the desktop to open @p path in the user's viewer for its
    /// kind of file, and returns at once: the window never waits for the
    /// viewer, which may stay open for as long as the user reads.
    /// @throws KestrinError, saying what the user can do, when nothing on
    ///         this system can open it.
    virtual void open_file(const QString& path) = 0;

    /// @brief Shows the folder that holds @p path in the desktop's file
    /// manager (on macOS, with the file selected), and returns at once.
    /// @throws KestrinError as open_file does.
    virtual void show_in_folder(const QString& path) = 0;
};

/// @brief The real launcher: QDesktopServices, the platform's own way (the
/// Launch Services on macOS, the desktop's handler or xdg-open, started
/// detached, on Linux).
class DesktopLauncher : public Launcher {
public:
    void open_file(const QString& path) override;
    void show_in_folder(const QString& path) override;
};

} // namespace kestrin
