#pragma once

// What the window agrees to read as an input file. A named pipe with no
// writer blocks the open for ever, and a device or socket never ends: the
// window would freeze. So it reads regular files alone (also through links)
// and looks at what a path is before it opens it. The command keeps reading
// pipes, which scripts hand it.

#include <QString>

#include <optional>

namespace kestrin {

/// @brief Why the window does not read @p path: "Cannot open "…": it is a
/// named pipe, not a regular file" and the like for a pipe, socket, device or
/// folder. Nothing for a regular file, and nothing for a path that cannot be
/// looked at (missing, no permission): the reader then says why itself.
std::optional<QString> refused_input_file(const QString& path);

} // namespace kestrin
