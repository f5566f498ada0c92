// The module that prints kestrin-conform's change lists: QtGui, its fonts
// and a QGuiApplication are loaded with it, and only by a run that asks for
// a PDF (pdf_printer.cpp).

#include "analysis/change_list_report.h"
#include "cli/pdf_module.h"

#include <QGuiApplication>

#ifndef KESTRIN_VERSION
#error "KESTRIN_VERSION: the build's version, given by the build"
#endif

namespace {

QCoreApplication* _make_application(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

const kestrin::PdfModule MODULE = {KESTRIN_VERSION, &_make_application, &kestrin::print_change_list};

} // namespace

extern "C" Q_DECL_EXPORT const kestrin::PdfModule* kestrin_pdf_module() { return &MODULE; }
