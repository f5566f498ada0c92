#include "app/input_file.h"

#include "common/file_kind.h"

#include <QDir>

#include <sys/stat.h>

namespace kestrin {

std::optional<QString> refused_input_file(const QString& path)
{
    // Links followed: a link to a regular file is a regular file to read.
    const std::optional<struct stat> status = status_of(path);
    if (!status)
        return std::nullopt;
    const std::optional<QString> kind = file_kind_words(status->st_mode);
    if (!kind)
        return std::nullopt;
    return QStringLiteral("Cannot open \"%1\": it is %2, not a regular file")
        .arg(QDir::toNativeSeparators(path), *kind);
}

} // namespace kestrin
