#pragma once

// Replacing a file so that a reader sees either the old content or the new,
// never a mixture, and so that a failure is never reported as a success.
// QSaveFile (Qt 6.4) ignores errors from fdatasync() and close() and renames
// anyway: on a network share or over a quota those are exactly where a lost
// write is reported, so this helper makes and checks each call itself.

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace kestrin {

/// @brief The system calls write_file_atomically makes. Tests replace entries
/// for the duration of a test to make one step fail; the program never
/// changes them.
struct AtomicWriteCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    int (*fdatasync)(int fd); ///< flushes the new file's data to the disk
    int (*fsync)(int fd);     ///< flushes the folder after the rename
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

/// @brief The calls in use, initially the system's own.
AtomicWriteCalls& atomic_write_calls();

/// @brief The system's own calls, for putting back what a test replaced.
const AtomicWriteCalls& system_write_calls();

/// @brief Replaces the file at @p path with @p bytes, atomically.
///
/// Writes a temporary file beside the file replaced, flushes it to the disk,
/// closes it and renames it over the old file; every step is checked. When
/// @p path is a symbolic link, the link stays and the file at the end of its
/// chain (link_target_of) is replaced. A new file gets the permissions the
/// umask gives; a replaced file keeps its permission bits.
/// @throws KestrinError naming the file and giving the system's reason (for
///         example "No space left on device"). The previous file is then
///         untouched and no temporary file remains.
void write_file_atomically(const QString& path, QByteArrayView bytes);

/// @brief Where a producer hands the bytes of a file over, a piece at a time.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// @brief Writes @p bytes after those before them.
    /// @throws KestrinError as write_file_atomically does.
    virtual void write(QByteArrayView bytes) = 0;
};

/// @brief write_file_atomically for bytes made a piece at a time, so that a
/// large file is never held whole in memory: @p produce writes them all to
/// the sink it is given, in order. A failure of @p produce itself (any
/// exception) leaves the file as it was, as a failed write does.
void write_file_atomically(const QString& path, const std::function<void(ByteSink&)>& produce);

} // namespace kestrin
