#pragma once

// Opening a file in the user's viewer with the platform's command ("open" on
// macOS, "xdg-open" elsewhere). An interface, so that tests never start one.

#include <QString>

namespace kestrin {

class Launcher {
public:
    virtual ~Launcher() = default;

    /// @brief Runs the platform's open command with @p path as its only
    /// argument and waits for it to end; its exit status is not examined.
    /// @throws KestrinError when the command cannot be started.
    virtual void open_file(const QString& path) = 0;
};

/// @brief The real launcher: runs the command through QProcess, never a shell.
class ProcessLauncher : public Launcher {
public:
    /// @param program the command to run; the platform's open command unless
    ///        a test names another.
    explicit ProcessLauncher(QString program = open_command());

    void open_file(const QString& path) override;

    /// @brief "open" on macOS, "xdg-open" elsewhere.
    static QString open_command();

private:
    QString program_;
};

} // namespace kestrin
