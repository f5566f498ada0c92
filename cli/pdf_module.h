#pragma once

// What kestrin-conform's printing module (pdf_module.cpp, built as the
// module kestrin_pdf) hands the command: the one symbol it exports gives
// this table. Module and command are built together, from the same headers,
// so the table holds C++ functions; the version guards against a module of
// another build found in its place.

#include "conform/change_list.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace kestrin {

struct PdfModule {
    const char* version; ///< the build's version, compared with the command's
    /// A QGuiApplication on the platform that draws offscreen: fonts
    /// without a display (a script's, a server's).
    QCoreApplication* (*make_application)(int& argc, char** argv);
    /// print_change_list of the printed change list.
    QByteArray (*print)(const ChangeList& list, const QString& edl_file, const QString& bin_file);
};

/// The name of the symbol that gives the table.
inline constexpr char PDF_MODULE_SYMBOL[] = "kestrin_pdf_module";

} // namespace kestrin
