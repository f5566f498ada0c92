#pragma once

// The application's command line: --help and --version, answered before any
// window exists, and the files to import once the window is up
// (`kestrin cut.edl bin.txt`, `kestrin REEL2.edl /mnt/deliveries/0412`).

#include <QString>
#include <QStringList>

namespace kestrin {

/// @brief What the arguments of `kestrin` ask for.
struct LaunchRequest {
    enum class Kind { window, help, version, wrong };
    Kind kind = Kind::window;
    /// The files and folders to import, in the order given, each made
    /// absolute against the folder the program was started in.
    QStringList files;
    /// For Kind::wrong: the one line that says what is wrong.
    QString problem;
};

/// @brief Reads @p arguments (without the program's name). "--help" (or
/// "-h") and "--version" win over anything else; every other argument that
/// begins with "-" is an unknown option, except after "--", which makes all
/// that follows a file. A lone "-" is a file's name.
/// @param start_folder what relative paths are relative to.
LaunchRequest read_command_line(const QStringList& arguments, const QString& start_folder);

} // namespace kestrin
