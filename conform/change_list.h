#pragma once

// The change list: one row per event line of the EDL, in its order, saying
// what the export does with it, and the totals. The rows are made from the
// export's own decisions (decide_events), never worked out again, so that
// the list, the window's summary and the written EDL cannot disagree. The
// CSV and PDF writers, the window and kestrin-conform all take these rows.

#include "common/atomic_file.h"
#include "conform/conform.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kestrin {

namespace conform_text {
/// After CHANGE_LIST_FAILED, for a printed list; "%1" is the output path.
inline constexpr char16_t PRINTING_OUT_OF_MEMORY[] = u"Out of memory while printing \"%1\"";
} // namespace conform_text

/// @brief One row of the change list.
struct ChangeListRow {
    QString event;   ///< event number as written
    QString rec_in;
    QString rec_out;
    QString reel;              ///< as read
    QString reel_written;      ///< as the export writes it; empty when not written
    QString clip_name;         ///< as read
    QString clip_name_written; ///< as the export writes it; empty when not written
    QString edl_version;       ///< "V014", or empty when the name has none
    QString bin_version;       ///< of the bin clip chosen for the event; empty when none
    /// What the export does with the event (for a passed-over line: nothing
    /// read, see @c passed_over).
    EventOutcome outcome = EventOutcome::not_in_bin;
    /// An event-like line that the reading did not take, listed where it
    /// stands (the whole cut writes it as it stands).
    bool passed_over = false;
    bool written = false;   ///< the export writes the line (a passed-over line of the whole cut: as it stands)
    bool kept_reel = false; ///< the bin's version is written under the event's own reel
    /// A passed-over line: the line as it stands in the EDL (trimmed).
    QString line{};

    bool operator==(const ChangeListRow&) const = default;
};

/// @brief The totals of a change list: the export's own counts of the
/// events read (OutcomeCounts), and the event-like lines the reading passed
/// over.
struct ChangeListTotals {
    OutcomeCounts events;
    /// Event-like lines that the reading passed over, listed or not.
    std::size_t passed_over = 0;
    /// Of those, the ones with a row of their own (the whole cut keeps
    /// where they stand; the default reading keeps only their count).
    std::size_t passed_over_listed = 0;

    bool operator==(const ChangeListTotals&) const = default;
};

/// @brief The change list of one conform.
struct ChangeList {
    QString title;          ///< the EDL's title
    bool whole_cut = false; ///< the EDL was read whole
    ExportOptions options;  ///< as given (a whole cut writes every line whatever they say)
    std::vector<ChangeListRow> rows;
    ChangeListTotals totals;
    /// What the reading passed over and left out, in words
    /// (passed_over_summary); empty when nothing.
    QString passed_over_line;
};

/// @brief The change list of @p document as @p decisions (decide_events of
/// @p tables under @p options) export it. Read whole, the passed-over lines
/// have rows where they stand; read the default way, they are counted in the
/// totals alone. Linear in the events.
ChangeList make_change_list(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                            const ExportDecisions& decisions);

/// @brief The outcome of @p row in words: "updated", "updated, kept its own
/// reel", "downgraded", "unchanged", "downgrade skipped", "not in bin",
/// "kept its own clip name", "no room for the update", "passed over, kept
/// as it stands".
QString outcome_words(const ChangeListRow& row);

/// @brief The totals as label and count, in the order the list gives them:
/// events (event lines for the whole cut), written, each kind, then the
/// passed-over lines; every label is there also when its count is 0.
struct ChangeListTotal {
    QString label;
    std::size_t count = 0;
};
std::vector<ChangeListTotal> total_lines(const ChangeList& list);

/// @brief The two export options in words, as the list's heading gives them.
QString options_words(const ChangeList& list);

/// @brief The column headings of the list, left to right.
const std::vector<QString>& change_list_headings();

/// @brief The cells of @p row under change_list_headings.
std::vector<QString> change_list_cells(const ChangeListRow& row);

/// @brief The file formats of a change list.
enum class ChangeListFormat { csv, pdf };

/// @brief The format a file name asks for by its extension (.csv or .pdf,
/// in any case), or nothing.
std::optional<ChangeListFormat> change_list_format_of(QStringView path);

/// @brief The list as CSV (RFC 4180): UTF-8, CRLF line ends, a header row,
/// a row per line of the EDL, an empty row, then a row per total with its
/// label in the first field and the count in the second. Every field is
/// written by csv_field: the cells of the rows as text, the counts as numbers.
void write_change_list_csv(ByteSink& sink, const ChangeList& list);

/// @brief The same into bytes.
QByteArray render_change_list_csv(const ChangeList& list);

/// @brief Lays out the printed change list (a PDF) of a list. The window
/// and kestrin-conform print in their own process; the core itself has no
/// fonts.
using ChangeListPrinter = std::function<QByteArray(const ChangeList& list)>;

/// @brief The change list of @p inputs (check_change_list first), written at
/// @p path in @p format under the rules of the EDL's export (the question
/// over an existing file, no input replaced, an atomic write). A PDF is laid
/// out by @p print before the file takes its name.
/// Returns false when the user declined to replace the file.
/// @throws ConformError; at stage writing when making, printing or writing
/// the list fails ("Error writing the change list: " and the reason, for
/// memory that ran out "Out of memory while printing "PATH"" or "... while
/// writing "PATH"").
bool export_change_list(const ExportInputs& inputs, ExportQuestions& questions, const QString& path,
                        ChangeListFormat format, const ChangeListPrinter& print);

/// @brief The export of the EDL with its change list at @p path, as one
/// (export_conform with a CompanionFile): refused before anything is written
/// when the list would be the EDL's own file, and otherwise both written or,
/// on a failure writing either, neither.
/// @throws ConformError.
ExportOutcome export_conform_with_change_list(const ExportInputs& inputs, ExportQuestions& questions,
                                              const QString& path, ChangeListFormat format,
                                              const ChangeListPrinter& print);

/// @brief What a CSV field holds: text, most of it from outside (clip
/// names, reels and file names as an EDL, a bin or a delivery gave them), or
/// a number that Kestrin itself wrote (a count).
enum class CsvValue { text, number };

/// @brief One CSV field as written. A text beginning with "=", "+", "-",
/// "@", TAB or CR, which a spreadsheet would take for a formula and run, gets
/// a leading apostrophe (') so that it is shown as the text it is; a number
/// is written as it is, so that it stays a number. Then a field holding a
/// comma, a double quote, CR or LF is quoted, its quotes doubled.
QString csv_field(const QString& text, CsvValue value = CsvValue::text);

} // namespace kestrin
