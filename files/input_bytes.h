#pragma once

// The bytes of an input file, for the text readers: the file opened by the
// bytes of its name, devices refused before anything is read from them, and
// a pipe's bytes kept, since it gives them only once.

#include "common/error.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/types.h>

namespace kestrin {

/// @brief Files are read and decoded in pieces of this size, so that a large
/// file's bytes are never held whole next to its text.
inline constexpr qsizetype READ_CHUNK_SIZE = 256 * 1024;

/// @brief @p path as messages show it (native separators).
QString shown_path(const QString& path);

/// @brief The system's words for @p error (an errno value).
QString system_reason(int error);

/// @brief The message for a file whose text does not fit in memory:
/// "Cannot read "PATH": the file is too large to read (out of memory)".
QString too_large_to_read(const QString& file_path);

/// @brief Runs @p read; memory running out on the way is a failure that
/// names the file, not a bare "std::bad_alloc".
/// @throws KestrinError too_large_to_read(@p path) when memory runs out.
template <typename Read>
auto reading_file(const QString& path, Read&& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw KestrinError(too_large_to_read(path));
    }
}

/// @brief An input file opened for reading by the bytes of its name. QFile
/// would encode the name its own way, and a name that is not valid UTF-8
/// would then name no file at all.
class InputFile {
public:
    /// @brief Opens @p path; a folder or a device is refused.
    /// @throws KestrinError naming the file and the reason.
    explicit InputFile(const QString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The size of a regular file; 0 for pipes, whose size nobody knows.
    qsizetype size() const noexcept { return size_; }

    bool is_regular() const noexcept { return regular_; }

    /// Back to the first byte, for a second decoding (a regular file only:
    /// a pipe gives its bytes once).
    void rewind();

    /// Reads into @p buffer until it is full or the file ends; less than
    /// @p size bytes means the end of the file.
    qsizetype read_fully(char* buffer, qsizetype size);

private:
    void _refuse_kind(mode_t mode) const;
    [[noreturn]] void _fail(const char* text, int error) const;

    QString path_;
    int fd_ = -1;
    qsizetype size_ = 0;
    bool regular_ = false;
};

/// @brief The bytes of a text, read from the first on, and again from the
/// first when the text has to be decoded a second time.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    /// The number of bytes, where it is known before reading (0 otherwise).
    virtual qsizetype size() const noexcept = 0;
    /// Reads into @p buffer until it is full or the bytes end; less than
    /// @p size bytes means the end.
    virtual qsizetype read_fully(char* buffer, qsizetype size) = 0;
    /// Back to the first byte.
    virtual void rewind() = 0;
};

/// @brief Bytes held in memory: those given, or all that a pipe gave, which
/// it would not give a second time.
class MemoryInput : public ByteInput {
public:
    explicit MemoryInput(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qsizetype size() const noexcept override { return bytes_.size(); }
    qsizetype read_fully(char* buffer, qsizetype size) override
    {
        const qsizetype count = std::min(size, bytes_.size() - pos_);
        if (count > 0)
            std::memcpy(buffer, bytes_.constData() + pos_, size_t(count));
        pos_ += count;
        return count;
    }
    void rewind() override { pos_ = 0; }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

/// @brief The input of the file at @p path: a regular file is read where it
/// lies, nothing of it held but the piece at hand; anything else (a pipe) is
/// read to its end at once and kept.
/// @throws KestrinError as InputFile does.
std::unique_ptr<ByteInput> open_input(const QString& path);

} // namespace kestrin
