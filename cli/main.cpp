// kestrin-conform: the headless conform. The work is in conform_command.cpp.

#include "cli/conform_command.h"
#include "common/native_path.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <iostream>

int main(int argc, char* argv[])
{
#if defined(SIGXFSZ)
    // Past the file-size limit (ulimit -f) a write would kill the program
    // without a word; ignored, the write fails with EFBIG instead and is
    // reported as "File too large" like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-conform"));
    // The arguments as bytes, not QCoreApplication::arguments(): that decodes
    // them with replacement characters, and a file name that is not valid
    // UTF-8 would then name no file. path_from_native keeps every byte.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(kestrin::path_from_native(argv[i]));
    return kestrin::run_conform(arguments, std::cout, std::cerr);
}
