#include "cli/conform_command.h"

#include "analysis/analysis_rows.h"
#include "cli/analysis_output.h"
#include "cli/conform_arguments.h"
#include "cli/message_output.h"
#include "cli/pdf_printer.h"
#include "common/error.h"
#include "common/native_path.h"
#include "common/version.h"
#include "conform/change_list.h"
#include "conform/conform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <algorithm>
#include <iostream>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>


namespace kestrin {

namespace {

/// A failure to report on one line of standard error (exit 1).
struct ConformFailure {
    QString message;
};

EdlReading _reading_of(const ConformArguments& args)
{
    return args.whole_cut ? EdlReading::whole_cut : EdlReading::standard;
}

ConformRequest _request_of(const ConformArguments& args)
{
    ConformRequest request;
    request.edl_file = *args.edl;
    request.bin_file = *args.bin;
    request.options = args.options;
    request.output_dir = args.output_dir;
    request.replace_existing = args.force;
    request.allow_generated = args.allow_generated;
    request.edl_reading = _reading_of(args);
    return request;
}

/// The count of a delivery folder's scan as it goes, on standard error when
/// that is a terminal (a person waiting on a network share), on one line
/// that is cleared at the end. Elsewhere (a script's log) it says nothing.
class ScanCount {
public:
    explicit ScanCount(std::ostream& err)
        : err_(err), shown_(&err == &std::cerr && ::isatty(STDERR_FILENO) == 1)
    {
        if (shown_) {
            control.progress = [this](std::size_t files, std::size_t folders) {
                const QByteArray line = QStringLiteral("\rReading the delivery folder: %1 files, %2 folders")
                                            .arg(files)
                                            .arg(folders)
                                            .toUtf8();
                width_ = std::max(width_, line.size());
                write_bytes(err_, line);
                err_.flush();
            };
        }
    }
    ~ScanCount()
    {
        if (shown_ && width_ > 0) {
            write_bytes(err_, '\r' + QByteArray(width_, ' ') + '\r');
            err_.flush();
        }
    }
    ScanCount(const ScanCount&) = delete;
    ScanCount& operator=(const ScanCount&) = delete;

    FolderScanControl control;

private:
    std::ostream& err_;
    bool shown_;
    qsizetype width_ = 0;
};

/// What the scan of a delivery folder given as the bin passed over, or
/// could not read, as the EDL's passed-over line says it of the EDL.
void _say_scanned(std::ostream& err, const std::optional<FolderScanCounts>& scan)
{
    if (!scan)
        return;
    if (scan->not_media + scan->hidden + scan->without_version + scan->unreadable.size() + scan->dangling_links
            + scan->folder_links
        != 0)
        write_message(err, folder_scan_summary(*scan));
}

/// The window's line on what the EDL reading passed over and left out,
/// when there is any: said as soon as both files are read, so that it
/// stands before a failure it may explain ("No clips found in EDL file").
void _say_passed_over(std::ostream& err, const EdlDocument& document)
{
    if (const QString line = passed_over_summary(document); !line.isEmpty())
        write_message(err, line);
}

/// Refuses at once a change list that could not be written without --force,
/// so that nothing goes to standard output when the EDL goes there: anything
/// at the path, a link that leads nowhere included. The write itself checks
/// again, with the rules of every export.
void _check_change_list_free(const ConformArguments& args)
{
    struct stat status {};
    if (args.change_list && !args.force && ::lstat(native_path(*args.change_list).constData(), &status) == 0)
        throw ConformError(QString::fromUtf16(conform_text::OUTPUT_EXISTS).arg(QFileInfo(*args.change_list).fileName()));
}

/// The format of the change list asked for, which the arguments checked.
ChangeListFormat _list_format(const ConformArguments& args) { return *change_list_format_of(*args.change_list); }

/// How the change list of @p inputs is printed when it is a PDF.
ChangeListPrinter _printer_for(const ExportInputs& inputs, PdfPrinter& printer)
{
    return [&inputs, &printer](const ChangeList& list) { return printer.print(list, inputs.edl_file, inputs.bin_file); };
}

int _run_export(const ConformArguments& args, std::ostream& out, std::ostream& err)
{
    ConformRequest request = _request_of(args);
    // Updates that the whole cut would write and this export leaves out.
    request.say = [&err](const QString& line) { write_message(err, line); };
    std::optional<PreparedConform> read;
    {
        ScanCount count(err);
        request.scan_control = &count.control;
        read.emplace(prepare_conform(request));
        request.scan_control = nullptr;
    }
    const PreparedConform& prepared = *read;
    _say_scanned(err, prepared.scan);
    _say_passed_over(err, prepared.document);

    RequestAnswers answers(request);
    const ExportInputs inputs = request_inputs(request, prepared);
    PdfPrinter printer;
    if (args.no_edl) {
        export_change_list(inputs, answers, *args.change_list, _list_format(args), _printer_for(inputs, printer));
        write_path(out, *args.change_list);
        return CONFORM_EXIT_OK;
    }
    ExportOutcome outcome;
    if (args.to_stdout) {
        _check_change_list_free(args);
        RenderedConform rendered = render_conform(request, prepared);
        write_bytes(out, rendered.bytes);
        if (!out.flush())
            throw ConformFailure{QString::fromUtf16(conform_text::WRITE_FAILED) + QStringLiteral("Cannot write to standard output")};
        outcome = std::move(rendered.outcome);
        // The one file on the disk.
        if (args.change_list)
            export_change_list(inputs, answers, *args.change_list, _list_format(args), _printer_for(inputs, printer));
    } else if (args.change_list) {
        // Both files, or neither.
        outcome = export_conform_with_change_list(inputs, answers, *args.change_list, _list_format(args),
                                                  _printer_for(inputs, printer));
        write_path(out, outcome.output_path);
        write_path(out, *args.change_list);
    } else {
        outcome = conform_files(request, prepared);
        write_path(out, outcome.output_path);
    }
    // Done, with a word on the events that kept their own reel or name.
    if (const QString notice = export_notice(outcome); !notice.isEmpty())
        write_message(err, notice);
    return CONFORM_EXIT_OK;
}

int _run_analysis(const ConformArguments& args, std::ostream& out, std::ostream& err)
{
    // No file is written, so there is nothing to guard against in an EDL
    // that this program wrote: it is shown like any other.
    const EdlDocument document = args.edl ? read_edl(*args.edl, _reading_of(args)).document : EdlDocument{};
    BinImport bin_import;
    if (args.bin) {
        ScanCount count(err);
        bin_import = read_bin_input(*args.bin, &count.control);
    }
    const BinIndex& bin = bin_import.bin;
    _say_scanned(err, bin_import.scan);
    _say_passed_over(err, document);
    const QString edl_file = args.edl.value_or(QString());
    const QString bin_file = args.bin.value_or(QString());
    MatchTables tables;
    if (std::optional<MatchTables> matched = match_files(document.events, bin, edl_file, bin_file))
        tables = std::move(*matched);

    // A cut read whole keeps every event, as its export would.
    const std::vector<AnalysisRow> rows = build_analysis_rows(
        document, bin, tables, decide_files(document, tables, args.options, edl_file, bin_file));
    const std::vector<std::size_t> shown = filter_rows(rows, args.search.value_or(QString()));

    write_bytes(out, args.format == RowFormat::json ? rows_as_json(rows, shown) : rows_as_tsv(rows, shown));
    if (!out.flush())
        throw ConformFailure{QStringLiteral("Cannot write to standard output")};
    return CONFORM_EXIT_OK;
}

} // namespace

int run_conform(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    ConformArguments args;
    try {
        args = parse_conform_arguments(arguments);
    } catch (const UsageError& error) {
        // What is wrong, and where the usage is: the whole of it would bury
        // the one line that matters.
        write_message(err, QString::fromUtf16(CONFORM_PROGRAM_NAME) + QStringLiteral(": ") + error.message);
        write_line(err, QStringLiteral("Try \"%1 --help\" for the options.").arg(QString::fromUtf16(CONFORM_PROGRAM_NAME)));
        return CONFORM_EXIT_USAGE;
    }

    try {
        switch (args.mode) {
        case ConformMode::help:
            write_line(out, conform_usage());
            return CONFORM_EXIT_OK;
        case ConformMode::version:
            write_line(out, QString::fromUtf16(CONFORM_PROGRAM_NAME) + QLatin1StringView(" ") + QLatin1StringView(BUILD_VERSION));
            return CONFORM_EXIT_OK;
        case ConformMode::analysis:
            return _run_analysis(args, out, err);
        case ConformMode::conform:
            return _run_export(args, out, err);
        }
    } catch (const ConformFailure& failure) {
        write_message(err, failure.message);
    } catch (const ConformError& failure) {
        write_message(err, one_line(failure));
    } catch (const std::exception& error) {
        // Nothing above should get here; if it does, say so rather than die.
        write_message(err, message_of(error));
    }
    return CONFORM_EXIT_FAILED;
}

} // namespace kestrin
