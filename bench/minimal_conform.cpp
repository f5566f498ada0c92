// The yardstick of the whole-process measurements: the least a conform has
// to do, and nothing more. It reads both files, cuts them into lines and
// decodes each from UTF-8, looks the name of every "FROM CLIP NAME" comment
// up in a hash of the bin's first column, and writes the EDL's lines again
// through a temporary file that is synced and renamed. No
// version rules, no case mapping, no checks: what kestrin-conform takes
// beyond this program's time and memory is the price of its rules.
//   minimal_conform EDL BIN OUTPUT
// Prints how many names the bin holds, so that the work cannot be left out.

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

QByteArray read_bytes(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return file.readAll();
}

/// Calls @p take with each line of @p bytes, without its line end.
template <typename Take>
void for_each_line(QByteArrayView bytes, Take take)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        take(bytes.sliced(from, end - from));
        from = end + 1;
    }
}

/// Decodes @p bytes from UTF-8 into @p text, reusing its room.
void decode_into(QByteArrayView bytes, QStringDecoder& decoder, QString& text)
{
    text.resize(bytes.size());
    QChar* const end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
}

/// The output file: written through a buffer into a temporary beside it,
/// synced, and renamed onto its name.
class SyncedOutput {
public:
    explicit SyncedOutput(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp")
    {
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        buffer_.reserve(BUFFER);
    }

    void append(QStringView line)
    {
        // UTF-8 takes at most three bytes for a UTF-16 code unit.
        const qsizetype used = buffer_.size();
        buffer_.resize(used + 3 * line.size() + 1);
        char* end = encoder_.appendToBuffer(buffer_.data() + used, line);
        *end++ = '\n';
        buffer_.truncate(end - buffer_.constData());
        if (buffer_.size() >= BUFFER)
            _flush();
    }

    bool commit()
    {
        _flush();
        return fd_ >= 0 && ok_ && ::fdatasync(fd_) == 0 && ::close(fd_) == 0
            && ::rename(temporary_.c_str(), path_.c_str()) == 0;
    }

private:
    static constexpr qsizetype BUFFER = 1 << 16;

    void _flush()
    {
        for (qsizetype done = 0; ok_ && done < buffer_.size();) {
            const ssize_t wrote = fd_ < 0 ? -1 : ::write(fd_, buffer_.constData() + done, std::size_t(buffer_.size() - done));
            ok_ = wrote > 0;
            done += wrote;
        }
        buffer_.clear();
    }

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool ok_ = true;
    QByteArray buffer_;
    QStringEncoder encoder_{QStringEncoder::Utf8};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: minimal_conform EDL BIN OUTPUT\n");
        return 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString line;

    QSet<QString> names;
    {
        const QByteArray bin = read_bytes(argv[2]);
        bool heading = true;
        for_each_line(bin, [&](QByteArrayView bytes) {
            if (std::exchange(heading, false))
                return;
            const qsizetype tab = bytes.indexOf('\t');
            decode_into(tab < 0 ? bytes : bytes.first(tab), decoder, line);
            names.insert(line);
        });
    }

    constexpr QStringView NAME_COMMENT = u"* FROM CLIP NAME:";
    qsizetype found = 0;
    SyncedOutput output(argv[3]);
    const QByteArray edl = read_bytes(argv[1]);
    for_each_line(edl, [&](QByteArrayView bytes) {
        decode_into(bytes, decoder, line);
        if (line.startsWith(NAME_COMMENT))
            found += names.contains(QStringView(line).sliced(NAME_COMMENT.size()).trimmed().toString()) ? 1 : 0;
        output.append(line);
    });
    if (!output.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%lld names found\n", static_cast<long long>(found));
    return 0;
}
