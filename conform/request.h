#pragma once

// A conform run without a window, as kestrin-conform and the benchmarks run
// it: both files and the answers the window would ask the user for, given
// at once.

#include "conform/export.h"
#include "conform/import.h"
#include "records/bin_index.h"
#include "records/edl_document.h"
#include "records/folder_scan.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kestrin {

/// @brief A conform run without a window: both files, the options, and the
/// answers that the window would ask the user for.
struct ConformRequest {
    QString edl_file;
    QString bin_file;
    ExportOptions options;
    /// Where to write; the EDL's folder when absent.
    std::optional<QString> output_dir;
    /// Replace an existing output file instead of failing.
    bool replace_existing = false;
    /// Conform an EDL that this program wrote instead of failing.
    bool allow_generated = false;
    /// How the EDL is read, and so what the export writes.
    EdlReading edl_reading = EdlReading::standard;
    /// Reports the scan of a delivery folder given as the bin; may be null.
    FolderScanControl* scan_control = nullptr;
    /// Told a line to say on the way (that the whole cut would write
    /// updates this export passes over); may be empty.
    std::function<void(const QString&)> say{};
};

/// @brief Both files read and matched, ready to write.
struct PreparedConform {
    EdlDocument document;
    BinIndex bin;
    MatchTables tables;
    /// Every event's decision under the request's options, made once.
    ExportDecisions decisions;
    std::optional<FolderScanCounts> scan; ///< the bin was a delivery folder
    PassedOverUpdates passed_over_updates{};
};

/// @brief The answers of a ConformRequest to the questions the window asks
/// the user: the request's folder, and leave to replace a file only when
/// the request gives it ("The file … already exists." otherwise).
class RequestAnswers : public ExportQuestions {
public:
    explicit RequestAnswers(const ConformRequest& request) : request_(request) {}

    void match() override;
    /// Says so (ConformRequest::say) and goes on as asked.
    WholeCutAnswer offer_whole_cut(std::size_t updates, std::size_t events) override;
    std::optional<QString> output_folder(const QString& edl_folder) override;
    bool replace_existing(const ExistingOutput& existing) override;
    /// "give --whole-cut".
    QString how_to_read_whole() const override;

private:
    const ConformRequest& request_;
};

/// @brief What an export of @p request works on, once @p prepared.
ExportInputs request_inputs(const ConformRequest& request, const PreparedConform& prepared);

/// @brief Reads both files (each once), refuses an EDL this program wrote
/// unless allowed, matches (with either list empty the tables stay empty)
/// and decides every event under the request's options.
/// @throws ConformError.
PreparedConform prepare_conform(const ConformRequest& request);

/// @brief prepare_conform, then export_conform with the request's answers.
/// @throws ConformError, "The file … already exists." when the output exists
/// and may not be replaced.
ExportOutcome conform_files(const ConformRequest& request);

/// @brief The same for files that prepare_conform has read and matched
/// already (the caller looks at what was read before the export).
ExportOutcome conform_files(const ConformRequest& request, const PreparedConform& prepared);

/// @brief The bytes an export would write, and how it went.
using RenderedConform = RenderedExport;

/// @brief prepare_conform and check_export, then the bytes that the export
/// would write, for writing elsewhere (standard output).
RenderedConform render_conform(const ConformRequest& request);

/// @brief The same for files that prepare_conform has read and matched already.
RenderedConform render_conform(const ConformRequest& request, const PreparedConform& prepared);

} // namespace kestrin
