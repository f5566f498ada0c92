#include "files/input_bytes.h"

#include "common/file_kind.h"
#include "common/native_path.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrin {

namespace {

/// A regular file, read where it lies: nothing of it is held but the
/// piece at hand.
class FileInput : public ByteInput {
public:
    explicit FileInput(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
    qsizetype size() const noexcept override { return file_->size(); }
    qsizetype read_fully(char* buffer, qsizetype size) override { return file_->read_fully(buffer, size); }
    void rewind() override { file_->rewind(); }

private:
    std::unique_ptr<InputFile> file_;
};

} // namespace

QString shown_path(const QString& path) { return QDir::toNativeSeparators(path); }

QString system_reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString too_large_to_read(const QString& file_path)
{
    return QStringLiteral("Cannot read \"%1\": the file is too large to read (out of memory)").arg(shown_path(file_path));
}

InputFile::InputFile(const QString& path) : path_(path)
{
    const QByteArray native = native_path(path);
    // Looked at before opening: opening a device may already do
    // something (a tape rewinds), and a device such as /dev/zero never
    // ends, so reading it would hang the window and take all memory.
    // Pipes end, so they stay readable.
    struct stat status {};
    if (::stat(native.constData(), &status) == 0)
        _refuse_kind(status.st_mode);
    do {
        fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        _fail("Cannot open \"%1\": %2", errno);
    // Again on what was opened, which may differ from what was looked at.
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        ::close(fd_);
        _fail("Cannot open \"%1\": %2", error);
    }
    try {
        _refuse_kind(status.st_mode);
    } catch (...) {
        ::close(fd_);
        throw;
    }
    regular_ = S_ISREG(status.st_mode);
    size_ = regular_ ? qsizetype(status.st_size) : 0;
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::rewind()
{
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        _fail("Cannot read \"%1\": %2", errno);
}

qsizetype InputFile::read_fully(char* buffer, qsizetype size)
{
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd_, buffer + filled, size_t(size - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            _fail("Cannot read \"%1\": %2", errno);
        }
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    return filled;
}

void InputFile::_refuse_kind(mode_t mode) const
{
    if (S_ISDIR(mode))
        _fail("Cannot open \"%1\": %2", EISDIR);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        throw KestrinError(
            QStringLiteral("Cannot open \"%1\": it is %2, not a file").arg(shown_path(path_), *file_kind_words(mode)));
}

void InputFile::_fail(const char* text, int error) const
{
    throw KestrinError(QString::fromLatin1(text).arg(shown_path(path_), system_reason(error)));
}

std::unique_ptr<ByteInput> open_input(const QString& path)
{
    auto file = std::make_unique<InputFile>(path);
    if (file->is_regular())
        return std::make_unique<FileInput>(std::move(file));
    QByteArray bytes;
    for (;;) {
        const qsizetype old_size = bytes.size();
        bytes.resize(old_size + READ_CHUNK_SIZE);
        const qsizetype filled = file->read_fully(bytes.data() + old_size, READ_CHUNK_SIZE);
        bytes.resize(old_size + filled);
        if (filled < READ_CHUNK_SIZE)
            break;
    }
    bytes.squeeze();
    return std::make_unique<MemoryInput>(std::move(bytes));
}

} // namespace kestrin
