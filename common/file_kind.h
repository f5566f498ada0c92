#pragma once

// What kind of file stands at a path, in the words the messages use. The
// readers refuse what never ends or blocks (devices, and in the window
// pipes and sockets), the writer replaces regular files alone, and each says
// what it found in the same words.

#include <QString>

#include <sys/stat.h>

#include <optional>

namespace kestrin {

/// @brief What @p mode says a file is, when it is no regular file: "a
/// folder", "a device", "a named pipe", "a socket", "a symbolic link" or "a
/// special file"; nothing for a regular file.
std::optional<QString> file_kind_words(mode_t mode);

/// @brief What stands at @p path, links followed; nothing when it cannot be
/// looked at (missing, no permission: opening it then says why).
std::optional<struct stat> status_of(const QString& path);

/// @brief Whether @p path leads to something that is no regular file.
bool is_special_file(const QString& path);

} // namespace kestrin
