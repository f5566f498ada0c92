#pragma once

// Reading input text files: guess the encoding from the first bytes, decode
// the whole file strictly, drop a leading byte-order mark, and read CR LF
// and lone CR as LF. Every failure is a KestrinError naming the file.

#include <QByteArray>
#include <QString>

namespace kestrin {

/// @brief How many leading bytes the encoding detector sees.
inline constexpr qsizetype ENCODING_SAMPLE_SIZE = 10000;

/// @brief Files are read and decoded in pieces of this size, so that a large
/// file's bytes are never held whole next to its text.
inline constexpr qsizetype READ_CHUNK_SIZE = 1 << 20;

/// @brief The name of the file's character encoding, guessed by uchardet from
/// its first 10,000 bytes; "utf-8" when the detector names none, and also when
/// the sample is valid UTF-8 holding at least one multi-byte sequence (the
/// detector misreads short UTF-8). Throws when the file cannot be read.
QString detect_file_encoding(const QString& file_path);

/// @brief The same guess for bytes already in memory (the sample is cut to
/// the first ENCODING_SAMPLE_SIZE bytes).
QString detect_encoding(const QByteArray& bytes);

/// @brief Decodes @p bytes in @p encoding strictly ("ASCII" is read as UTF-8,
/// of which it is a part): an invalid sequence or an unknown encoding throws
/// a KestrinError whose message names @p file_path and the reason. A leading
/// byte-order mark is dropped; CR LF and lone CR become LF.
QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path);

/// @brief The whole file read, detected and decoded as above. The file is
/// opened by the bytes of its name (native_path), so a name that is not
/// valid UTF-8 opens the file it names; it is read once from start to end,
/// so a named pipe works as well as a file.
/// @throws KestrinError naming the file, also when memory runs out
/// (too_large_to_read).
QString read_text_file(const QString& file_path);

/// @brief The message for a file whose text does not fit in memory:
/// "Cannot read "PATH": the file is too large to read (out of memory)".
QString too_large_to_read(const QString& file_path);

} // namespace kestrin
