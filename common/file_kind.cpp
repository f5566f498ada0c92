/*
 * Names what kind of file a mode describes, in the words the messages use, and looks at what a
 * path leads to with links followed; is_special_file builds on status_of.
 */
#include "common/file_kind.h"

#include "common/native_path.h"

namespace kestrin {

std::optional<QString> file_kind_words(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("a special file");
}

std::optional<struct stat> status_of(const QString& path)
{
    struct stat status {};
    if (::stat(native_path(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

bool is_special_file(const QString& path)
{
    const std::optional<struct stat> status = status_of(path);
    // A path that is missing or cannot be looked at gives false, since nothing was seen to refuse.
    return status && !S_ISREG(status->st_mode);
}

} // namespace kestrin
