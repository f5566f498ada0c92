#pragma once

// File names as the system holds them. On Unix a file name is a string of
// bytes that need not be valid UTF-8; Qt decodes such a name with
// replacement characters, after which the file can no longer be opened.
// These helpers carry every byte through a QString instead: bytes that are
// not valid UTF-8 become the lone surrogates U+DC80..U+DCFF, as Python's
// "surrogateescape" does, and turn back into the same bytes on the way out.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief A file name's bytes as text: valid UTF-8 decoded, every other byte
/// b as the lone surrogate U+DC00 + b.
QString path_from_native(QByteArrayView bytes);

/// @brief The bytes of a name made by path_from_native (and of any ordinary
/// text): UTF-8, with each lone surrogate U+DC80..U+DCFF back as its byte.
QByteArray native_path(QStringView path);

/// @brief The file name of @p path without its last extension ("scene.final.edl"
/// gives "scene.final", "reel1" stays "reel1"); full stops that only begin
/// the name start no extension (".edl" stays ".edl").
QString name_without_extension(const QString& path);

} // namespace kestrin
