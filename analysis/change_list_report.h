#pragma once

// The change list on paper, and the change list export that the window and
// kestrin-conform share. Printing needs QtGui (fonts, QPdfWriter) and an
// application object that has fonts, a QGuiApplication: this library links
// QtGui and nothing of the widgets, so that the command can write a PDF
// without a window.

#include "analysis/analysis_rows.h"
#include "conform/change_list.h"
#include "conform/conform.h"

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

/// @brief The change list of @p inputs (check_change_list first), written at
/// @p path in @p format under the rules of the EDL's export (the question
/// over an existing file, no input replaced, an atomic write).
/// Returns false when the user declined to replace the file.
/// @throws ConformError.
bool export_change_list(const ExportInputs& inputs, ExportQuestions& questions, const QString& path,
                        ChangeListFormat format);

} // namespace kestrin
