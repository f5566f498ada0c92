#pragma once

// The change list on paper, which the window and kestrin-conform share.
// Printing needs QtGui (fonts, QPdfWriter) and an application object that
// has fonts, a QGuiApplication: this library links QtGui and nothing of the
// widgets, so that the command can write a PDF without a window. The
// command makes its QGuiApplication only when a PDF is asked for
// (cli/pdf_printer.h).

#include "analysis/analysis_rows.h"
#include "conform/change_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kestrin {

/// @brief What a printed change list shows besides the list.
struct ChangeListReport {
    const ChangeList& list;
    QString edl_file;
    QString bin_file;
    QDateTime made;  ///< the date and time the heading gives
    QString version; ///< Kestrin's version
};

/// @brief Kestrin's version, as the build gives it.
QString kestrin_version();

/// @brief The tag whose colours mark @p row, as the analysis list marks the
/// same event: an update or a downgrade that is written, or a line left out.
RowTag change_row_tag(const ChangeListRow& row);

/// @brief The printed list: landscape (A4, or US Letter where the locale
/// measures in inches), a heading with the EDL's title and file, the bin,
/// the options, the date and Kestrin's version, the totals, then the table
/// with its updated and downgraded rows in the analysis list's colours. Every
/// page carries a header line, the table's heading row, and "Page N of M".
/// Needs a QGuiApplication.
QByteArray render_change_list_pdf(const ChangeListReport& report);

/// @brief The printed list of @p list, its heading naming @p edl_file and
/// @p bin_file, made now by this version of Kestrin. Needs a QGuiApplication.
QByteArray print_change_list(const ChangeList& list, const QString& edl_file, const QString& bin_file);

} // namespace kestrin
