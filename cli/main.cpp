// kestrin-conform: the headless conform. The work is in conform_command.cpp.

#include "cli/conform_arguments.h"
#include "cli/conform_command.h"
#include "cli/pdf_printer.h"
#include "common/native_path.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <iostream>
#include <memory>

int main(int argc, char* argv[])
{
#if defined(SIGXFSZ)
    // Past the file-size limit (ulimit -f) a write would kill the program
    // without a word; ignored, the write fails with EFBIG instead and is
    // reported as "File too large" like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The arguments as bytes, not QCoreApplication::arguments(): that decodes
    // them with replacement characters, and a file name that is not valid
    // UTF-8 would then name no file. path_from_native keeps every byte.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(kestrin::path_from_native(argv[i]));
    // A PDF is laid out in fonts, which only a QGuiApplication has; the
    // printing module makes one that needs no display.
    bool pdf = false;
    try {
        pdf = kestrin::prints_pdf(kestrin::parse_conform_arguments(arguments));
    } catch (const kestrin::UsageError&) {
        // run_conform says what is wrong.
    }
    if (pdf) {
        // The platform's chatter (no runtime folder for root, a font it
        // falls back from) is nothing a user of the command can act on:
        // standard error keeps the command's own lines and Qt's failures.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
        });
    }
    const std::unique_ptr<QCoreApplication> app = kestrin::make_conform_application(argc, argv, pdf);
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-conform"));
    return kestrin::run_conform(arguments, std::cout, std::cerr);
}
