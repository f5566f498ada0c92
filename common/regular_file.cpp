/*
 * Reads a small file without blocking: the path is looked at and refused unless regular, opened
 * non-blocking so a pipe put in its place cannot hang the open, looked at again through the
 * descriptor, switched back to blocking, and read in 64 KiB chunks up to an optional bound.
 * Failures carry the system's reason only.
 */
#include "common/regular_file.h"

#include "common/file_kind.h"
#include "common/native_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace kestrin {

namespace {

QString _system_reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd_); }

private:
    int fd_;
};

void _refuse_unless_regular(mode_t mode)
{
    if (const std::optional<QString> kind = file_kind_words(mode))
        throw NotARegularFileError(QStringLiteral("it is %1, not a regular file").arg(*kind), mode & S_IFMT);
}

QString _too_large(qsizetype most)
{
    return QStringLiteral("it is larger than %1 bytes").arg(most);
}

} // namespace

std::optional<QByteArray> read_regular_file(const QString& path, std::optional<qsizetype> most, struct stat* opened)
{
    const QByteArray native = native_path(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        // stat follows links, so a dangling link also counts as nothing there; other failures,
        // such as no permission, throw.
        if (errno == ENOENT)
            return std::nullopt;
        throw KestrinError(_system_reason(errno));
    }
    _refuse_unless_regular(status.st_mode);
    int fd = -1;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw KestrinError(_system_reason(errno));
    const Descriptor closer(fd);
    // Checks what was actually opened, since another file may have taken the name after the stat
    // above.
    if (::fstat(fd, &status) != 0)
        throw KestrinError(_system_reason(errno));
    if (opened != nullptr)
        *opened = status;
    _refuse_unless_regular(status.st_mode);
    if (most && status.st_size > *most)
        throw FileTooLargeError(_too_large(*most));
    // Non-blocking was needed only for the open; reads now wait as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw KestrinError(_system_reason(errno));

    try {
        QByteArray bytes;
        char chunk[65536];
        for (;;) {
            // One byte past the bound is enough to tell a file that grew
            // since it was looked at.
            const std::size_t wanted =
                most ? std::min(sizeof chunk, std::size_t(*most - bytes.size()) + 1) : sizeof chunk;
            // With most 100, this first asks for 101 bytes; after 60 are in, for 41.
            const ssize_t got = ::read(fd, chunk, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw KestrinError(_system_reason(errno));
            if (got == 0)
                return bytes;
            bytes.append(chunk, qsizetype(got));
            if (most && bytes.size() > *most)
                throw FileTooLargeError(_too_large(*most));
        }
    } catch (const std::bad_alloc&) {
        // Only running out of memory is reworded; FileTooLargeError and other failures pass
        // through unchanged.
        throw KestrinError(QStringLiteral("the file is too large to read"));
    }
}

} // namespace kestrin
