#pragma once

// Reading input text files, whole or a piece at a time: the bytes
// (input_bytes.h), the encoding guessed from the first of them
// (encoding_detection.h), and the strict decoding (strict_decoder.h), with a
// second guess from all the bytes when the text does not decode in the
// first. Every failure is a KestrinError naming the file.

#include "common/text_form.h"
#include "files/encoding_detection.h"
#include "files/input_bytes.h"
#include "files/strict_decoder.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

namespace kestrin {

/// @brief The whole file read, its encoding detected (detect_file_encoding)
/// and its text decoded (decode_text). When the text is not valid in the
/// encoding guessed from the first bytes (a file plain ASCII at its start
/// with a Latin-1 letter further on), the encoding is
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

} // namespace kestrin
