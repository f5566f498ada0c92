// kestrin-conform: the headless conform. The work is in conform_command.cpp.

#include "cli/conform_command.h"

#include <QCoreApplication>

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
    return kestrin::run_conform(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}
