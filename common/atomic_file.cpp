#include "common/atomic_file.h"

#include "common/file_kind.h"
#include "common/native_path.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrin {

namespace {

int _system_openat(int folder, const char* path, int flags, mode_t mode) { return ::openat(folder, path, flags, mode); }

ssize_t _system_write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }

int _system_fdatasync(int fd)
{
#if defined(__APPLE__)
    // On macOS fsync() stops at the drive's cache; F_FULLFSYNC reaches the
    // disk. Some file systems (network shares) know only fsync().
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
    return ::fsync(fd);
#else
    return ::fdatasync(fd);
#endif
}

int _system_fsync(int fd) { return ::fsync(fd); }

int _system_close(int fd) { return ::close(fd); }

int _system_linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    return ::linkat(from_folder, from, to_folder, to, flags);
}

int _system_renameat(int from_folder, const char* from, int to_folder, const char* to, bool exclusive)
{
    if (!exclusive)
        return ::renameat(from_folder, from, to_folder, to);
#if defined(__APPLE__)
    return ::renameatx_np(from_folder, from, to_folder, to, RENAME_EXCL);
#else
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without an exclusive rename (some network shares): a
    // hard link is made only where no name stands, and then the temporary
    // name goes. Should that removal fail, the new file is in place all the
    // same; the temporary name is what is left over, not a lost write.
    if (::linkat(from_folder, from, to_folder, to, 0) != 0)
        return -1;
    static_cast<void>(::unlinkat(from_folder, from, 0));
    return 0;
#endif
}

constexpr AtomicWriteCalls SYSTEM_CALLS{_system_openat, _system_write, _system_fdatasync, _system_fsync,
                                        _system_close,  _system_linkat, _system_renameat};

AtomicWriteCalls current_calls = SYSTEM_CALLS;

/// The same hop limit as the system's (Linux gives up after 40 links).
constexpr int MAX_LINK_HOPS = 40;

/// How many names a temporary file may try before giving up.
constexpr int MAX_NAME_ATTEMPTS = 100;

/// The longest part of the replaced file's name that goes into the temporary
/// name, so that the temporary name stays within the system's 255 bytes.
constexpr qsizetype MAX_NAME_PART = 200;

/// Writes larger than this go in pieces (Linux moves at most about 2 GB per call).
constexpr std::size_t MAX_WRITE = std::size_t(1) << 30;

QString _system_reason(int error)
{
    // 0 (a call that failed without saying why) is an input/output error,
    // never "Success".
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

/// A path's folder and last name. Trailing slashes name the folder itself.
std::pair<QByteArray, QByteArray> _split(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path == "/")
        return {"/", "."};
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray(), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

int _open_folder(int base, const QByteArray& folder)
{
    int fd = -1;
    do
        fd = ::openat(base, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

AtomicWriteCalls& atomic_write_calls() { return current_calls; }

const AtomicWriteCalls& system_write_calls() { return SYSTEM_CALLS; }

std::optional<FileIdentity> identity_of(const QString& path)
{
    struct stat status {};
    if (::stat(native_path(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity::of(status);
}

// ---- The path, looked up once ------------------------------------------------------

OutputTarget::OutputTarget(const QString& path, LinkAtPath links) : path_(path), file_path_(path), links_(links)
{
    auto [folder, name] = _split(native_path(path));
    folder_fd_ = _open_folder(AT_FDCWD, folder.isEmpty() ? QByteArray(".") : folder);
    if (folder_fd_ < 0)
        throw failure_of_errno(errno);
    name_ = std::move(name);
    // The folder the chain has reached, as shown in messages: links are
    // joined to it, not resolved, since ".." after a folder that is itself
    // a link means that link's parent, which only the system can tell.
    QString shown_folder = path_from_native(folder);
    if (links_ == LinkAtPath::replace)
        return;

    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat status {};
        if (::fstatat(folder_fd_, name_.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
            return; // nothing there (the write creates it), or the file itself

        std::vector<char> text(std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlinkat(folder_fd_, name_.constData(), text.data(), text.size());
        if (length < 0) {
            throw KestrinError(QStringLiteral("Cannot read the link \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(file_path_), _system_reason(errno)));
        }
        const QByteArray link(text.data(), qsizetype(length));
        const QString shown_link = path_from_native(link);
        file_path_ = link.startsWith('/') || shown_folder.isEmpty() ? shown_link : shown_folder + u'/' + shown_link;

        auto [link_folder, link_name] = _split(link);
        if (!link_folder.isEmpty()) {
            const int next = _open_folder(link.startsWith('/') ? AT_FDCWD : folder_fd_, link_folder);
            if (next < 0)
                throw failure_of_errno(errno);
            ::close(folder_fd_);
            folder_fd_ = next;
        }
        name_ = std::move(link_name);
        const qsizetype slash = file_path_.lastIndexOf(u'/');
        shown_folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : file_path_.left(slash);
    }
    throw KestrinError(QStringLiteral("Cannot follow the link \"%1\": %2")
                           .arg(QDir::toNativeSeparators(path_), _system_reason(ELOOP)));
}

OutputTarget::~OutputTarget()
{
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
}

std::optional<struct stat> OutputTarget::look() const
{
    struct stat status {};
    if (::fstatat(folder_fd_, name_.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

KestrinError OutputTarget::failure(const QString& reason) const
{
    const QString shown = QDir::toNativeSeparators(file_path_);
    if (!through_link())
        return KestrinError(QStringLiteral("Cannot write \"%1\": %2").arg(shown, reason));
    return KestrinError(QStringLiteral("Cannot write \"%1\" (through the link \"%2\"): %3")
                            .arg(shown, QDir::toNativeSeparators(path_), reason));
}

KestrinError OutputTarget::failure_of_errno(int error) const { return failure(_system_reason(error)); }

bool OutputTarget::same_file_as(const OutputTarget& other) const
{
    if (name_ == other.name_) {
        struct stat mine {};
        struct stat theirs {};
        if (::fstat(folder_fd_, &mine) == 0 && ::fstat(other.folder_fd_, &theirs) == 0
            && FileIdentity::of(mine) == FileIdentity::of(theirs))
            return true;
    }
    const std::optional<struct stat> mine = look();
    const std::optional<struct stat> theirs = other.look();
    return mine && theirs && FileIdentity::of(*mine) == FileIdentity::of(*theirs);
}

// ---- The write ---------------------------------------------------------------------------

namespace {

/// The temporary file until it is written in full and handed over to the
/// PreparedFile: closed, and removed where it has a name, on every way out
/// but the successful one.
class TemporaryFile {
public:
    explicit TemporaryFile(const OutputTarget& target) : target_(target) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlinkat(target_.folder_fd(), name_.constData(), 0);
    }

    int fd() const noexcept { return fd_; }

    /// Creates the file with @p mode (less the umask).
    void create(mode_t mode)
    {
#if defined(O_TMPFILE)
        // Unnamed until the end, so that a process killed on the way leaves
        // nothing behind. Naming it needs /proc (linkat of the descriptor).
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = current_calls.openat(target_.folder_fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0)
                return;
        }
#endif
        // Where the folder's file system has no unnamed files: a hidden
        // ".NAME.XXXXXX.tmp", named after the file it will replace so that
        // one left behind by a crash can be recognised.
        _name_it([&](const QByteArray& candidate) {
            return current_calls.openat(target_.folder_fd(), candidate.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        });
    }

    /// Flushes the data to the disk, gives an unnamed file its temporary
    /// name and closes it.
    void finish()
    {
        int synced = 0;
        do
            synced = current_calls.fdatasync(fd_);
        while (synced != 0 && errno == EINTR);
        if (synced != 0)
            throw target_.failure_of_errno(errno);
        if (name_.isEmpty()) {
            // An unnamed file can only be linked, not renamed; the name it
            // gets here lives only until the rename right after.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
            _name_it([&](const QByteArray& candidate) {
                return current_calls.linkat(AT_FDCWD, self.constData(), target_.folder_fd(), candidate.constData(),
                                            AT_SYMLINK_FOLLOW) == 0
                    ? fd_
                    : -1;
            });
        }
        // After close() the descriptor is gone whatever it answers (retrying
        // could close another file's); a failure here is a write that did
        // not happen.
        const int closed = current_calls.close(std::exchange(fd_, -1));
        if (closed != 0)
            throw target_.failure_of_errno(errno);
    }

    /// The finished file's temporary name, which the caller now removes
    /// or renames.
    QByteArray release_name() { return std::exchange(name_, QByteArray()); }

private:
    /// Tries random names until @p make (which answers a descriptor or -1
    /// with errno) takes one.
    template <typename Make>
    void _name_it(Make make)
    {
        const QByteArray stem = '.' + target_.name().left(MAX_NAME_PART) + '.';
        for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
            const QByteArray candidate = stem + _random_suffix() + ".tmp";
            const int fd = make(candidate);
            if (fd >= 0) {
                fd_ = fd;
                name_ = candidate;
                return;
            }
            if (errno != EEXIST)
                throw target_.failure_of_errno(errno);
        }
        throw target_.failure_of_errno(EEXIST);
    }

    static QByteArray _random_suffix()
    {
        static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray suffix(6, '\0');
        for (char& c : suffix)
            c = LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
        return suffix;
    }

    const OutputTarget& target_;
    int fd_ = -1;
    QByteArray name_; ///< empty while unnamed, and once handed over
};

/// Writes into the temporary file, failing with the messages of the target.
class TemporarySink : public ByteSink {
public:
    TemporarySink(int fd, const OutputTarget& target) : fd_(fd), target_(target) {}

    void write(QByteArrayView bytes) override
    {
        const char* at = bytes.data();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const ssize_t written = current_calls.write(fd_, at, std::min(left, MAX_WRITE));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw target_.failure_of_errno(errno);
            }
            // A write that moves nothing would loop for ever; a regular file
            // only does that when it cannot take more.
            if (written == 0)
                throw target_.failure_of_errno(ENOSPC);
            at += written;
            left -= std::size_t(written);
        }
    }

private:
    int fd_;
    const OutputTarget& target_;
};

/// Refuses to replace @p existing unless it is the regular file the caller
/// means, and one that the user has not made read-only.
void _check_replaceable(const OutputTarget& target, const struct stat& existing,
                        const std::optional<FileIdentity>& replacing)
{
    if (!replacing)
        throw OutputExistsError(target.failure_of_errno(EEXIST).message());
    if (S_ISLNK(existing.st_mode) && target.replaces_links()) {
        // Only the link's name is replaced: what it leads to is not looked
        // at, and its permissions are not the link's.
        if (FileIdentity::of(existing) != *replacing)
            throw target.failure(QStringLiteral("another file took its place while the export ran"));
        return;
    }
    if (S_ISDIR(existing.st_mode))
        throw target.failure_of_errno(EISDIR);
    if (const std::optional<QString> kind = file_kind_words(existing.st_mode))
        throw target.failure(QStringLiteral("it is %1, not a regular file").arg(*kind));
    if (FileIdentity::of(existing) != *replacing)
        throw target.failure(QStringLiteral("another file took its place while the export ran"));
    // A file made read-only stays as it is, as the user meant it to; root,
    // whom the system lets write anything, included.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw target.failure(QStringLiteral("the file is read-only"));
    if (::faccessat(target.folder_fd(), target.name().constData(), W_OK, 0) != 0)
        throw target.failure_of_errno(errno);
}

/// The replaced file's owner, group and mode bits carry over to the new
/// one. Giving a file away takes privileges a user seldom has; keeping the
/// group then still works where the user belongs to it, and otherwise the
/// file is the user's own, as any file they create.
void _carry_over_owner_and_mode(int fd, const struct stat& existing)
{
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        static_cast<void>(::fchown(fd, uid_t(-1), existing.st_gid));
    // After the owner: changing it clears the set-user and set-group bits.
    // A file system without Unix permissions refuses; the new file then has
    // the umask's, which is no reason to fail the write.
    static_cast<void>(::fchmod(fd, existing.st_mode & 07777));
}

} // namespace

PreparedFile::PreparedFile(const OutputTarget& target, const std::optional<FileIdentity>& replacing,
                           const std::function<void(ByteSink&)>& produce)
    : target_(target), replacing_(replacing)
{
    const std::optional<struct stat> existing = target.look();
    if (existing)
        _check_replaceable(target, *existing, replacing);
    // A link's own mode (rwx for everyone) is no file's to take over.
    const bool carry_over = existing && !S_ISLNK(existing->st_mode);

    TemporaryFile temporary(target);
    // A file replaced gets its mode once the bytes are written (writing
    // clears the set-user and set-group bits); until then only its owner
    // may read it.
    temporary.create(carry_over ? 0600 : 0666);
    TemporarySink sink(temporary.fd(), target);
    produce(sink);
    if (carry_over)
        _carry_over_owner_and_mode(temporary.fd(), *existing);
    temporary.finish();
    temporary_name_ = temporary.release_name();
}

PreparedFile::~PreparedFile()
{
    if (!temporary_name_.isEmpty())
        ::unlinkat(target_.folder_fd(), temporary_name_.constData(), 0);
}

void PreparedFile::commit()
{
    // Right before the rename: the name must still lead to the file that was
    // checked, or to nothing (then nothing may appear there either).
    bool exclusive = true;
    if (const std::optional<struct stat> now = target_.look()) {
        if (!replacing_)
            throw OutputExistsError(target_.failure_of_errno(EEXIST).message());
        if (FileIdentity::of(*now) != *replacing_)
            throw target_.failure(QStringLiteral("another file took its place while the export ran"));
        exclusive = false;
    }
    if (current_calls.renameat(target_.folder_fd(), temporary_name_.constData(), target_.folder_fd(),
                               target_.name().constData(), exclusive)
        != 0) {
        const int error = errno;
        if (exclusive && error == EEXIST)
            throw OutputExistsError(target_.failure_of_errno(EEXIST).message());
        throw target_.failure_of_errno(error);
    }
    temporary_name_.clear();

    // Make the rename itself last through a power cut. By now the new file is
    // what every reader sees and the old one is gone, so a failure here is
    // not reported: saying the write failed would tell the user the previous
    // file was kept, which is no longer true.
    static_cast<void>(current_calls.fsync(target_.folder_fd()));
}

void write_file_atomically(const OutputTarget& target, const std::optional<FileIdentity>& replacing,
                           const std::function<void(ByteSink&)>& produce)
{
    PreparedFile(target, replacing, produce).commit();
}

void write_file_atomically(const QString& path, QByteArrayView bytes, LinkAtPath links)
{
    write_file_atomically(path, [&](ByteSink& sink) { sink.write(bytes); }, links);
}

void write_file_atomically(const QString& path, const std::function<void(ByteSink&)>& produce, LinkAtPath links)
{
    const OutputTarget target(path, links);
    std::optional<FileIdentity> replacing;
    if (const std::optional<struct stat> existing = target.look())
        replacing = FileIdentity::of(*existing);
    write_file_atomically(target, replacing, produce);
}

bool rename_without_replacing(const QString& from, const QString& to)
{
    return current_calls.renameat(AT_FDCWD, native_path(from).constData(), AT_FDCWD, native_path(to).constData(), true)
        == 0;
}

} // namespace kestrin
