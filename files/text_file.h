#pragma once

// Reading input text files: guess the encoding from the first bytes, decode
// the whole file strictly (guessing again from all of its bytes when it
// does not decode in the first guess), drop a leading byte-order mark, and
// read CR LF and lone CR as LF. Every failure is a KestrinError naming the
// file.

#include "common/text_form.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

namespace kestrin {

/// @brief How many leading bytes the encoding detector sees.
inline constexpr qsizetype ENCODING_SAMPLE_SIZE = 10000;

/// @brief Files are read and decoded in pieces of this size, so that a large
/// file's bytes are never held whole next to its text.
inline constexpr qsizetype READ_CHUNK_SIZE = 256 * 1024;

/// @brief The name of the file's character encoding, guessed by uchardet from
/// its first 10,000 bytes; "utf-8" when the detector names none, and also when
/// the sample is valid UTF-8 holding at least one multi-byte sequence (the
/// detector misreads short UTF-8); "UTF-16LE" or "UTF-16BE" when the sample
/// has no byte-order mark and a NUL in every second byte (at odd or even
/// offsets) with text in the others. Throws when the file cannot be read.
QString detect_file_encoding(const QString& file_path);

/// @brief The same guess for bytes already in memory (the sample is cut to
/// the first ENCODING_SAMPLE_SIZE bytes).
QString detect_encoding(const QByteArray& bytes);

/// @brief Decodes @p bytes in @p encoding strictly ("ASCII" is read as UTF-8,
/// of which it is a part): an invalid sequence or an unknown encoding throws
/// a KestrinError whose message names @p file_path and the reason. A leading
/// byte-order mark is dropped; CR LF and lone CR become LF. With @p form,
/// what was undone is told there (TextForm), so that it can be redone.
QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path,
                    TextForm* form = nullptr);

/// @brief The whole file read, detected and decoded as above. When the text
/// is not valid in the encoding guessed from the first bytes (a file plain
/// ASCII at its start with a Latin-1 letter further on), the encoding is
/// guessed again from all of its bytes and, when that names another, the
/// file is decoded again in it; a failure names the encoding tried last and
/// where it failed. The file is opened by the bytes of its name
/// (native_path), so a name that is not valid UTF-8 opens the file it
/// names. A regular file is read where it lies (a second decoding reads it
/// again); anything else, a named pipe, is read once, to its end, and its
/// bytes kept for a second decoding.
/// @throws KestrinError naming the file, also when memory runs out
/// (too_large_to_read).
/// With @p form, the encoding, byte-order mark and line ends the file had.
QString read_text_file(const QString& file_path, TextForm* form = nullptr);

/// @brief The text of a file whose bytes are @p bytes, as read_text_file
/// gives it (@p file_path only names it in messages).
QString decode_file_bytes(const QByteArray& bytes, const QString& file_path);

/// @brief A text file read, detected and decoded as read_text_file does it,
/// handed over a piece at a time: each piece but the last ends with a line
/// feed, so no line is ever cut. Only one piece of bytes and of text is held
/// at a time (more only for a line longer than a piece), where the whole
/// text of a large file would take twice its size in memory.
///
/// A piece that does not decode in the encoding guessed from the file's
/// first bytes may come after others were handed over. The reader then
/// guesses from the whole file and, when that names another encoding,
/// starts the text over in it: the next piece is the first of the text
/// again, and started_over() says so. Whoever reads the pieces begins anew
/// there, dropping what the earlier pieces gave.
class TextPieceReader {
public:
    /// @brief Opens the file and guesses its encoding from its first bytes.
    /// @throws KestrinError as read_text_file does.
    explicit TextPieceReader(const QString& file_path);
    ~TextPieceReader();
    TextPieceReader(const TextPieceReader&) = delete;
    TextPieceReader& operator=(const TextPieceReader&) = delete;

    /// @brief The size of the file in bytes (of a pipe: all it gave).
    qsizetype file_size() const noexcept;

    /// @brief The next piece of the text, never empty, valid until the next
    /// call; a null view once the whole text has been handed over.
    /// @throws KestrinError as read_text_file does, when a later part of the
    /// file cannot be read or decoded.
    QStringView next_piece();

    /// @brief The piece last handed over is the first of the text again,
    /// read anew in another encoding: everything read from the earlier
    /// pieces is to be dropped.
    bool started_over() const noexcept;

    /// The file and its decoder, which read_text_file shares.
    struct Source;

private:
    QString path_;
    std::unique_ptr<Source> source_;
    qsizetype handed_ = 0;   // code units of the last piece, dropped at the next call
    qsizetype searched_ = 0; // code units at the front of the text known to hold no line feed
    bool started_over_ = false;
};

/// @brief The message for a file whose text does not fit in memory:
/// "Cannot read "PATH": the file is too large to read (out of memory)".
QString too_large_to_read(const QString& file_path);

} // namespace kestrin
