#pragma once

// A temporary folder for tests that make many files or folders: in memory
// (/dev/shm) where the system has such a folder. A chain of 20,000 folders
// or a folder of 20,000 files is made and removed there in well under a
// second, where a disk may take a minute; and such a folder lists its
// entries in an order that follows the order they were made in.

#include <QDir>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::test {

/// @brief A template for QTemporaryDir: in /dev/shm when it is a folder
/// this user may write in, else in the system's temporary folder.
inline QString memory_folder_template()
{
    struct stat status {};
    if (::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && ::access("/dev/shm", W_OK | X_OK) == 0)
        return QStringLiteral("/dev/shm/kestrin-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/kestrin-XXXXXX");
}

} // namespace kestrin::test
