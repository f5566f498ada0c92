#include "common/atomic_file.h"

#include "common/error.h"
#include "common/native_path.h"

#include <QByteArray>
#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrin {

namespace {

int _system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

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

int _system_rename(const char* from, const char* to) { return ::rename(from, to); }

constexpr AtomicWriteCalls SYSTEM_CALLS{_system_open, _system_write, _system_fdatasync,
                                        _system_fsync, _system_close, _system_rename};

AtomicWriteCalls current_calls = SYSTEM_CALLS;

/// How many names a temporary file may try before giving up.
constexpr int MAX_NAME_ATTEMPTS = 100;

/// The longest part of the replaced file's name that goes into the temporary
/// name, so that the temporary name stays within the system's 255 bytes.
constexpr qsizetype MAX_NAME_PART = 200;

/// Writes larger than this go in pieces (Linux moves at most about 2 GB per call).
constexpr std::size_t MAX_WRITE = std::size_t(1) << 30;

/// The message for one failed step. @p error is an errno value; 0 (a call
/// that failed without saying why) is reported as an input/output error
/// rather than as "Success".
class Failure {
public:
    Failure(const QString& path, const QString& target) : path_(path), target_(target) {}

    [[noreturn]] void raise(int error) const
    {
        const QString reason = QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
        const QString shown = QDir::toNativeSeparators(target_);
        if (target_ == path_)
            throw KestrinError(QStringLiteral("Cannot write \"%1\": %2").arg(shown, reason));
        throw KestrinError(QStringLiteral("Cannot write \"%1\" (through the link \"%2\"): %3")
                               .arg(shown, QDir::toNativeSeparators(path_), reason));
    }

private:
    QString path_;
    QString target_;
};

/// The temporary file until it is renamed: closed and removed on every way
/// out but the successful one.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.isEmpty())
            ::unlink(path.constData());
    }

    QByteArray path; ///< empty once renamed (or never made)
    int fd = -1;     ///< -1 once closed
};

QByteArray _random_suffix()
{
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, '\0');
    for (char& c : suffix)
        c = LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
    return suffix;
}

/// Creates ".NAME.XXXXXX.tmp" in @p folder: hidden, and named after the file it
/// will replace so that one left behind by a crash can be recognised.
void _create_temporary(TemporaryFile& temporary, const QByteArray& folder, const QByteArray& name,
                       const Failure& failure)
{
    const QByteArray stem = folder + "/." + name.left(MAX_NAME_PART) + '.';
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
        const QByteArray candidate = stem + _random_suffix() + ".tmp";
        // 0666 less the umask: the permissions any new file gets.
        const int fd = current_calls.open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.path = candidate;
            temporary.fd = fd;
            return;
        }
        if (errno != EEXIST)
            failure.raise(errno);
    }
    failure.raise(EEXIST);
}

void _write_all(int fd, QByteArrayView bytes, const Failure& failure)
{
    const char* at = bytes.data();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = current_calls.write(fd, at, std::min(left, MAX_WRITE));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure.raise(errno);
        }
        // A write that moves nothing would loop for ever; a regular file only
        // does that when it cannot take more.
        if (written == 0)
            failure.raise(ENOSPC);
        at += written;
        left -= std::size_t(written);
    }
}

} // namespace

AtomicWriteCalls& atomic_write_calls() { return current_calls; }

const AtomicWriteCalls& system_write_calls() { return SYSTEM_CALLS; }

void write_file_atomically(const QString& path, QByteArrayView bytes)
{
    write_file_atomically(path, [&](ByteSink& sink) { sink.write(bytes); });
}

namespace {

/// Writes into the temporary file, failing with the messages of the file replaced.
class TemporarySink : public ByteSink {
public:
    TemporarySink(int fd, const Failure& failure) : fd_(fd), failure_(failure) {}
    void write(QByteArrayView bytes) override { _write_all(fd_, bytes, failure_); }

private:
    int fd_;
    const Failure& failure_;
};

} // namespace

void write_file_atomically(const QString& path, const std::function<void(ByteSink&)>& produce)
{
    // Through a link, the file at its end is replaced and the link stays.
    const QString target = link_target_of(path);
    const Failure failure(path, target);
    const QByteArray native = native_path(target);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    const QByteArray name = native.mid(slash + 1);

    struct stat existing {};
    const bool replacing = ::stat(native.constData(), &existing) == 0;
    if (replacing) {
        if (S_ISDIR(existing.st_mode))
            failure.raise(EISDIR);
        // A file made read-only stays as it is, as the user meant it to.
        if (::access(native.constData(), W_OK) != 0)
            failure.raise(errno);
    } else if (errno != ENOENT) {
        failure.raise(errno);
    }

    TemporaryFile temporary;
    _create_temporary(temporary, folder, name, failure);
    // The replaced file's permission bits carry over. A file system without
    // Unix permissions refuses; the new file then has the umask's, which is
    // no reason to fail the write.
    if (replacing)
        static_cast<void>(::fchmod(temporary.fd, existing.st_mode & 0777));

    TemporarySink sink(temporary.fd, failure);
    produce(sink);
    int synced = 0;
    do
        synced = current_calls.fdatasync(temporary.fd);
    while (synced != 0 && errno == EINTR);
    if (synced != 0)
        failure.raise(errno);
    // After close() the descriptor is gone whatever it answers (retrying could
    // close another file's); a failure here is a write that did not happen.
    const int closed = current_calls.close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0)
        failure.raise(errno);
    if (current_calls.rename(temporary.path.constData(), native.constData()) != 0)
        failure.raise(errno);
    temporary.path.clear();

    // Make the rename itself last through a power cut. By now the new file is
    // what every reader sees and the old one is gone, so a failure here is
    // not reported: saying the write failed would tell the user the previous
    // file was kept, which is no longer true.
    const int folder_fd = current_calls.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder_fd >= 0) {
        static_cast<void>(current_calls.fsync(folder_fd));
        static_cast<void>(current_calls.close(folder_fd));
    }
}

} // namespace kestrin
