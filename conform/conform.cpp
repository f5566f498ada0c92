#include "conform/conform.h"

#include "files/bin_reader.h"
#include "files/edl_reader.h"
#include "files/edl_writer.h"
#include "files/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }

QString _reason(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const KestrinError*>(&failure))
        return error->message();
    return QString::fromLocal8Bit(failure.what());
}

/// The answers of a ConformRequest to the questions the window asks.
class RequestAnswers : public ExportQuestions {
public:
    explicit RequestAnswers(const ConformRequest& request) : request_(request) {}

    // prepare_conform has matched already; tables it left empty stay so.
    void match() override {}

    // The EDL's folder as given, so that a relative EDL path gives a
    // relative output path.
    std::optional<QString> output_folder(const QString&) override
    {
        return request_.output_dir ? *request_.output_dir : QFileInfo(request_.edl_file).path();
    }

    bool replace_existing(const QString& output_name, const QString&) override
    {
        if (!request_.replace_existing)
            throw ConformError(_text(conform_text::OUTPUT_EXISTS).arg(output_name));
        return true;
    }

private:
    const ConformRequest& request_;
};

ExportInputs _inputs_of(const ConformRequest& request, const PreparedConform& prepared)
{
    return ExportInputs{request.edl_file, request.bin_file, prepared.document, prepared.tables, request.options};
}

} // namespace

EdlImport read_edl(const QString& path)
{
    try {
        const QString text = read_text_file(path);
        EdlImport import;
        import.generated = text.contains(QStringView(GENERATED_MARKER));
        import.document = parse_edl_text(text);
        return import;
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::EDL_READ_FAILED) + _reason(failure));
    }
}

BinIndex read_bin(const QString& path)
{
    try {
        return parse_bin_file(path);
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::BIN_READ_FAILED) + _reason(failure));
    }
}

std::size_t check_export(const ExportInputs& inputs, ExportQuestions& questions)
{
    if (inputs.edl_file.isEmpty())
        throw ConformError(_text(conform_text::NO_EDL_CHOSEN));
    if (inputs.bin_file.isEmpty())
        throw ConformError(_text(conform_text::NO_BIN_CHOSEN));
    if (inputs.document.events.empty())
        throw ConformError(_text(conform_text::NO_EVENTS));
    if (inputs.tables.empty())
        questions.match();
    const std::size_t count = count_clips_for_export(inputs.document.events, inputs.tables, inputs.options);
    if (count == 0) {
        throw ConformError(_text(conform_text::EMPTY_EDL), ConformError::Stage::checking,
                           _text(conform_text::EMPTY_EDL_TITLE));
    }
    return count;
}

ExportOutcome export_conform(const ExportInputs& inputs, ExportQuestions& questions)
{
    const std::size_t count = check_export(inputs, questions);
    questions.started();
    try {
        const std::optional<QString> folder = questions.output_folder(QFileInfo(inputs.edl_file).absolutePath());
        if (!folder || folder->isEmpty())
            return {};

        const QString output_name = output_file_name(inputs.edl_file);
        const QString output_path = QDir::cleanPath(QDir(*folder).filePath(output_name));
        // Anything at the path counts, a folder or a dangling link included.
        const QFileInfo existing(output_path);
        if ((existing.exists() || existing.isSymLink()) && !questions.replace_existing(output_name, output_path))
            return {};

        generate_updated_edl(output_path, inputs.document, inputs.tables, inputs.options);
        return ExportOutcome{true, output_path, count};
    } catch (const ConformError&) {
        throw;
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::WRITE_FAILED) + _reason(failure), ConformError::Stage::writing);
    }
}

QString export_detail(const ExportOutcome& outcome)
{
    const QString events = outcome.events_written == 1
        ? QStringLiteral("1 event")
        : QStringLiteral("%1 events").arg(outcome.events_written);
    return QStringLiteral("%1\n%2 written.").arg(QDir::toNativeSeparators(outcome.output_path), events);
}

PreparedConform prepare_conform(const ConformRequest& request)
{
    PreparedConform prepared;
    EdlImport edl = read_edl(request.edl_file);
    if (edl.generated && !request.allow_generated)
        throw ConformError(_text(conform_text::GENERATED_EDL));
    prepared.document = std::move(edl.document);
    prepared.bin = read_bin(request.bin_file);
    // Matching with its guard: with either list empty there is no earlier
    // run to keep, so the tables stay empty.
    if (std::optional<MatchTables> tables = perform_matching(prepared.document.events, prepared.bin))
        prepared.tables = std::move(*tables);
    return prepared;
}

ExportOutcome conform_files(const ConformRequest& request)
{
    const PreparedConform prepared = prepare_conform(request);
    RequestAnswers answers(request);
    return export_conform(_inputs_of(request, prepared), answers);
}

QByteArray render_conform(const ConformRequest& request)
{
    const PreparedConform prepared = prepare_conform(request);
    RequestAnswers answers(request);
    const ExportInputs inputs = _inputs_of(request, prepared);
    check_export(inputs, answers);
    try {
        return render_updated_edl(prepared.document, prepared.tables, request.options);
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::WRITE_FAILED) + _reason(failure), ConformError::Stage::writing);
    }
}

} // namespace kestrin
