#pragma once

// Which character encoding a text file is in: uchardet's guess from the
// first bytes, with the two corrections its guesses need (short UTF-8, and
// UTF-16 without a byte-order mark), and a second guess from all the bytes
// when the first does not decode.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrin {

class ByteInput;

/// @brief How many leading bytes the encoding detector sees.
inline constexpr qsizetype ENCODING_SAMPLE_SIZE = 10000;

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

/// @brief The guess for a @p sample of at most ENCODING_SAMPLE_SIZE bytes.
/// @p cut_by_limit: the file goes on past the sample, so a multi-byte
/// sequence cut at its end is no fault of the file.
QString detect_sample(QByteArrayView sample, bool cut_by_limit);

/// @brief The guess from all of @p input, read from where it stands to its
/// end through @p buffer. A sample that is plain ASCII says nothing of a
/// Latin-1 letter further on; the whole file does.
QString detect_whole(ByteInput& input, QByteArray& buffer);

} // namespace kestrin
