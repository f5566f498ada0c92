#pragma once

// Reading a small file the program keeps for itself (the preferences, the
// recent-files list) without ever waiting on it. Only a regular file is read:
// opening a FIFO would block until some program wrote to it, and /dev/zero
// never ends. The path is looked at before it is opened, and what was opened
// is looked at again, since something else may have taken the file's place
// in between.

#include "common/error.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <optional>

namespace kestrin {

/// @brief What stands at the path is no regular file (a folder, a device, a
/// named pipe, a socket), links followed. Its message says which.
class NotARegularFileError : public KestrinError {
public:
    NotARegularFileError(const QString& message, mode_t mode) : KestrinError(message), mode_(mode) {}

    /// @brief The type bits of what stands there.
    mode_t mode() const noexcept { return mode_; }

private:
    mode_t mode_;
};

/// @brief The regular file holds more bytes than the caller reads.
class FileTooLargeError : public KestrinError {
public:
    using KestrinError::KestrinError;
};

/// @brief The bytes of the regular file at @p path (links followed); nothing
/// when nothing is there, a link that leads nowhere included.
/// @param most the largest file read; unbounded when absent (memory that
///        runs out then says the file is too large to read).
/// @param opened when given, receives the status of the file opened, also
///        when it then proves too large.
/// @throws NotARegularFileError, FileTooLargeError, or KestrinError with the
///         system's reason (the path is not named: the caller knows it).
std::optional<QByteArray> read_regular_file(const QString& path, std::optional<qsizetype> most = std::nullopt,
                                            struct stat* opened = nullptr);

} // namespace kestrin
