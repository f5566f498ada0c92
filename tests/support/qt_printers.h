#pragma once

// Readable Qt values in GoogleTest's failure messages: without these it
// prints a QString or a QByteArray as the bytes of the object. They stand in
// the global namespace, Qt's own, where GoogleTest looks for them.

#include <QByteArray>
#include <QString>

#include <ostream>

/// @brief Prints @p text in double quotes, as UTF-8.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

/// @brief Prints @p bytes in double quotes, as they are.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
