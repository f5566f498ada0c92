#pragma once

// Replacing a file so that a reader sees either the old content or the new,
// never a mixture, and so that a failure is never reported as a success.
// QSaveFile (Qt 6.4) ignores errors from fdatasync() and close() and renames
// anyway: on a network share or over a quota those are exactly where a lost
// write is reported, so this helper makes and checks each call itself.
//
// A path is looked up once (OutputTarget): its links are followed a hop at a
// time, the folder that holds the file at their end is opened, and from then
// on the write works in that open folder on that one name. Another process
// that re-points a link or swaps a folder meanwhile changes nothing about
// which file is replaced; one that puts another file in its place is caught
// by the check made right before the rename.

#include "common/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace kestrin {

/// @brief The system calls the atomic write makes. Tests replace entries for
/// the duration of a test to make one step fail; the program never changes
/// them.
struct AtomicWriteCalls {
    /// Creates the temporary file in the open folder @p folder: unnamed
    /// (O_TMPFILE, @p path ".") where the system has it, else by name.
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buffer, std::size_t count);
    int (*fdatasync)(int fd); ///< flushes the new file's data to the disk
    int (*fsync)(int fd);     ///< flushes the folder after the rename
    int (*close)(int fd);
    /// Gives the unnamed temporary file its name (linkat).
    int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
    /// Moves the temporary file onto the target's name; @p exclusive: only
    /// where nothing stands (fails with EEXIST otherwise).
    int (*renameat)(int from_folder, const char* from, int to_folder, const char* to, bool exclusive);
};

/// @brief The calls in use, initially the system's own.
AtomicWriteCalls& atomic_write_calls();

/// @brief The system's own calls, for putting back what a test replaced.
const AtomicWriteCalls& system_write_calls();

/// @brief Which file a name leads to: the same device and inode are the same
/// file, whatever links, hard links or spellings of the path lead there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& status) noexcept { return {status.st_dev, status.st_ino}; }
    bool operator==(const FileIdentity&) const = default;
};

/// @brief The file @p path leads to now (links followed), or nothing when it
/// cannot be looked at.
std::optional<FileIdentity> identity_of(const QString& path);

/// @brief An export would write over something that was there before, or
/// that appeared while it was written, without leave to replace it.
class OutputExistsError : public KestrinError {
public:
    using KestrinError::KestrinError;
};

/// @brief What a write does with a symbolic link that stands at its path.
enum class LinkAtPath {
    follow,  ///< the file at the link's end is replaced; the link stays
    replace, ///< the link itself gives way to the new file; what it led to is left as it was
};

/// @brief A file path looked up once for writing: its chain of symbolic links
/// followed hop by hop (each relative link read from its own folder), and
/// the folder that holds the file at its end held open; or, with
/// LinkAtPath::replace, the path itself and its own folder.
class OutputTarget {
public:
    /// @throws KestrinError naming @p path when a link loops or cannot be
    ///         read, or the folder cannot be opened.
    explicit OutputTarget(const QString& path, LinkAtPath links = LinkAtPath::follow);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    /// @brief The path as given.
    const QString& path() const noexcept { return path_; }
    /// @brief The file written: the path itself, or the end of its links
    /// (joined from the links' texts, not resolved further).
    const QString& file_path() const noexcept { return file_path_; }
    bool through_link() const noexcept { return file_path_ != path_; }
    /// @brief Whether a link at the file's name is what gets replaced.
    bool replaces_links() const noexcept { return links_ == LinkAtPath::replace; }

    /// @brief What stands at the file's name in the folder held open, looked
    /// at now (never through the path again, and a link there not followed);
    /// nothing when the name is free.
    std::optional<struct stat> look() const;

    /// @brief A failure of this write: "Cannot write "FILE": REASON", or
    /// "Cannot write "FILE" (through the link "PATH"): REASON".
    KestrinError failure(const QString& reason) const;
    KestrinError failure_of_errno(int error) const;

    /// @brief The folder held open and the file's name in it.
    int folder_fd() const noexcept { return folder_fd_; }
    const QByteArray& name() const noexcept { return name_; }

    /// @brief Whether this write and @p other would write one file: the same
    /// name in the same folder (the folder told by device and inode, however
    /// its path was spelled or its links ran), or, where both names stand,
    /// the same file (hard links to it).
    bool same_file_as(const OutputTarget& other) const;

private:
    QString path_;
    QString file_path_;
    int folder_fd_ = -1;
    QByteArray name_;
    LinkAtPath links_;
};

/// @brief Where a producer hands the bytes of a file over, a piece at a time.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// @brief Writes @p bytes after those before them.
    /// @throws KestrinError as write_file_atomically does.
    virtual void write(QByteArrayView bytes) = 0;
};

/// @brief The first part of write_file_atomically: the checks, then the
/// bytes written in full beside the target, flushed to the disk and closed,
/// but not yet under the target's name. A write of several files prepares
/// each before any of them takes its name, so that a failure writing any
/// leaves all as they were. Destroyed without commit(), it leaves nothing
/// behind. @p target must outlive it.
class PreparedFile {
public:
    /// @throws as write_file_atomically, before the rename.
    PreparedFile(const OutputTarget& target, const std::optional<FileIdentity>& replacing,
                 const std::function<void(ByteSink&)>& produce);
    ~PreparedFile();
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;

    /// @brief The last part, once: the check that the name still leads to the
    /// file that was checked (or to nothing), and the rename.
    /// @throws as write_file_atomically; the temporary file is then removed.
    void commit();

private:
    const OutputTarget& target_;
    std::optional<FileIdentity> replacing_;
    QByteArray temporary_name_; ///< empty once committed
};

/// @brief Writes the file of @p target atomically, the bytes made a piece at
/// a time by @p produce (so that a large file is never held whole in memory).
///
/// Only a regular file is replaced, and only the one named by @p replacing:
/// the file that stood there when the caller checked it (and, for the user,
/// asked). Anything else there fails the write: a folder, a device, a named
/// pipe or a socket at once; a file without write permission bits as
/// read-only (also for root, which the system would let through); and
/// another file that took its place meanwhile, as a change. With
/// @p replacing empty, the file is created and the last step refuses to
/// replace anything that appeared since (OutputExistsError).
///
/// The bytes go to an unnamed temporary file in the target's folder where
/// the system has them (a killed process leaves nothing behind), else to a
/// hidden ".NAME.XXXXXX.tmp" beside it; they are flushed to the disk, and
/// the file takes the target's name by a rename. A replaced file's mode
/// bits, and where the process may, its owner and group, carry over; a new
/// file gets what the umask gives.
/// @throws KestrinError naming the file and giving the system's reason (for
///         example "No space left on device"); OutputExistsError as above.
///         A failure of @p produce itself (any exception) passes through.
///         The previous file is then untouched and no temporary file remains.
void write_file_atomically(const OutputTarget& target, const std::optional<FileIdentity>& replacing,
                           const std::function<void(ByteSink&)>& produce);

/// @brief Replaces whatever regular file is at @p path (or creates it) with
/// @p bytes: for files the program owns, such as the preferences. Through a
/// link, the link stays and the file at its end is replaced, unless
/// @p links says to replace the link itself (a new file then gets what the
/// umask gives, not the link's mode).
void write_file_atomically(const QString& path, QByteArrayView bytes, LinkAtPath links = LinkAtPath::follow);

/// @brief The same for bytes made a piece at a time.
void write_file_atomically(const QString& path, const std::function<void(ByteSink&)>& produce,
                           LinkAtPath links = LinkAtPath::follow);

/// @brief Gives what stands at @p from (a link itself, not followed) the name
/// @p to, only where nothing stands at @p to yet.
/// @return false with errno set (EEXIST when @p to is taken).
bool rename_without_replacing(const QString& from, const QString& to);

} // namespace kestrin
