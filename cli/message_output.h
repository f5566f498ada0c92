#pragma once

// What kestrin-conform writes to its streams: bytes as they are, paths as
// the bytes of their names, and messages as one line a person can read, with
// what a terminal would act on shown escaped.

#include "conform/messages.h"

#include <QByteArray>
#include <QString>

#include <iosfwd>

namespace kestrin {

void write_bytes(std::ostream& stream, const QByteArray& bytes);

/// @brief Fixed text of the program's own (the usage), as it stands, and a
/// line feed.
void write_line(std::ostream& stream, const QString& text);

/// @brief A path for scripts to use: the bytes of the file's name, also
/// where they are not valid UTF-8, and a line feed.
void write_path(std::ostream& stream, const QString& path);

/// @brief @p message as one line for a person to read on standard error.
/// Control characters (C0, DEL, C1) inside it, which a file or clip name
/// can hold, are shown as escapes (\\t, \\n, \\r, \\xNN, \\uNNNN) rather than
/// sent to the terminal, where they could move the cursor, change colours or
/// start a new line; the bytes of a file name that are not UTF-8 show as
/// \\xNN.
QByteArray message_line(const QString& message);

/// @brief write_bytes of message_line.
void write_message(std::ostream& stream, const QString& message);

/// @brief The failure's message on one line, by its kind: the window's
/// two-line "Empty EDL" text joins into one, and so does "No clips found in
/// EDL file" with the line that says why. Every other line break is part of
/// a name, which write_message shows escaped.
QString one_line(const ConformError& failure);

} // namespace kestrin
