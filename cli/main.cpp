// kestrin-conform: the headless conform. The work is in conform_command.cpp.

#include "cli/conform_command.h"
#include "common/native_path.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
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
    // The user's locale, as a Qt application object would take it: the
    // system's reasons for a failure (strerror) come in the user's language.
    std::setlocale(LC_ALL, "");
    // No Qt application object is made here, and none is ever given these
    // arguments: Qt would take some of them for its own ("-platform",
    // "-style", "-reverse"), also where they are the name of a file. A PDF's
    // printer makes the one it needs (cli/pdf_printer.h).
    // The arguments as bytes, not QCoreApplication::arguments(): that decodes
    // them with replacement characters, and a file name that is not valid
    // UTF-8 would then name no file. path_from_native keeps every byte.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(kestrin::path_from_native(argv[i]));
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-conform"));
    return kestrin::run_conform(arguments, std::cout, std::cerr);
}
