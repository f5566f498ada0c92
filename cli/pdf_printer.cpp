#include "cli/pdf_printer.h"

#include "report/change_list_report.h"
#include "conform/conform.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>

namespace kestrin {

namespace {

// The command line of the application made for printing: the program's
// name, and the platform that needs no display, chosen here whatever
// QT_QPA_PLATFORM says (the arguments win over it).
char PROGRAM_NAME[] = "kestrin-conform";
char PLATFORM_OPTION[] = "-platform";
char PLATFORM[] = "offscreen";

/// The platform's chatter (no runtime folder for root, a font it falls back
/// from) is nothing a user of the command can act on: standard error keeps
/// the command's own lines and Qt's failures.
void _only_failures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
}

} // namespace

PdfPrinter::PdfPrinter() = default;

PdfPrinter::~PdfPrinter()
{
    if (!application_)
        return;
    application_.reset();
    qInstallMessageHandler(previous_handler_);
}

void PdfPrinter::_make_application()
{
    argc_ = 3;
    argv_[0] = PROGRAM_NAME;
    argv_[1] = PLATFORM_OPTION;
    argv_[2] = PLATFORM;
    argv_[3] = nullptr;
    previous_handler_ = qInstallMessageHandler(_only_failures);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

QByteArray PdfPrinter::print(const ChangeList& list, const QString& edl_file, const QString& bin_file)
{
    if (QCoreApplication::instance() == nullptr)
        _make_application();
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw ConformError(QString::fromUtf16(conform_text::CHANGE_LIST_FAILED)
                               + QStringLiteral("a PDF needs fonts, which this process's Qt application has not"),
                           ConformError::Stage::writing);
    return print_change_list(list, edl_file, bin_file);
}

} // namespace kestrin
