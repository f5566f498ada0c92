#include "conform/request.h"

#include <QFileInfo>

#include <utility>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }

} // namespace

// prepare_conform has matched already; tables it left empty stay so.
void RequestAnswers::match() {}

WholeCutAnswer RequestAnswers::offer_whole_cut(std::size_t updates, std::size_t events)
{
    // With nothing to write, the "Empty EDL" failure says it instead.
    if (events != 0 && request_.say)
        request_.say(passed_over_updates_text(updates, _text(conform_text::COMMAND_WHOLE_CUT_HINT)));
    return WholeCutAnswer::plain;
}

// The EDL's folder as given, so that a relative EDL path gives a relative
// output path.
std::optional<QString> RequestAnswers::output_folder(const QString&)
{
    return request_.output_dir ? *request_.output_dir : QFileInfo(request_.edl_file).path();
}

bool RequestAnswers::replace_existing(const ExistingOutput& existing)
{
    if (!request_.replace_existing)
        throw ConformError(_text(conform_text::OUTPUT_EXISTS).arg(existing.name));
    return true;
}

QString RequestAnswers::how_to_read_whole() const
{
    return _text(conform_text::COMMAND_READS_WHOLE);
}

ExportInputs request_inputs(const ConformRequest& request, const PreparedConform& prepared)
{
    return ExportInputs{request.edl_file,     request.bin_file, prepared.document,
                        prepared.tables,       prepared.decisions, request.options,
                        &prepared.passed_over_updates};
}

PreparedConform prepare_conform(const ConformRequest& request)
{
    PreparedConform prepared;
    EdlImport edl = read_edl(request.edl_file, request.edl_reading);
    if (edl.generated && !request.allow_generated)
        throw ConformError(_text(conform_text::GENERATED_EDL));
    prepared.document = std::move(edl.document);
    BinImport bin = read_bin_input(request.bin_file, request.scan_control);
    prepared.bin = std::move(bin.bin);
    prepared.scan = std::move(bin.scan);
    // Matching with its guard: with either list empty there is no earlier
    // run to keep, so the tables stay empty.
    if (std::optional<DocumentMatch> matched
        = match_document(prepared.document, prepared.bin, request.edl_file, request.bin_file)) {
        prepared.tables = std::move(matched->tables);
        prepared.passed_over_updates = matched->passed_over_updates;
    }
    prepared.decisions = decide_files(prepared.document, prepared.tables, request.options, request.edl_file,
                                      request.bin_file);
    return prepared;
}

ExportOutcome conform_files(const ConformRequest& request)
{
    return conform_files(request, prepare_conform(request));
}

ExportOutcome conform_files(const ConformRequest& request, const PreparedConform& prepared)
{
    RequestAnswers answers(request);
    return export_conform(request_inputs(request, prepared), answers);
}

RenderedConform render_conform(const ConformRequest& request)
{
    return render_conform(request, prepare_conform(request));
}

RenderedConform render_conform(const ConformRequest& request, const PreparedConform& prepared)
{
    RequestAnswers answers(request);
    return render_export(request_inputs(request, prepared), answers);
}

} // namespace kestrin
