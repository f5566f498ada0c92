#include "app/input_file.h"

#include "common/native_path.h"

#include <QDir>

#include <sys/stat.h>

namespace kestrin {

std::optional<QString> refused_input_file(const QString& path)
{
    struct stat status {};
    // stat, not lstat: a link to a regular file is a regular file to read.
    if (::stat(native_path(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    QString kind = QStringLiteral("a special file");
    if (S_ISFIFO(status.st_mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISSOCK(status.st_mode))
        kind = QStringLiteral("a socket");
    else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        kind = QStringLiteral("a device");
    else if (S_ISDIR(status.st_mode))
        kind = QStringLiteral("a folder");
    return QStringLiteral("Cannot open \"%1\": it is %2, not a regular file")
        .arg(QDir::toNativeSeparators(path), kind);
}

} // namespace kestrin
