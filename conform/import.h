#pragma once

// Importing the two files of a conform and matching them: the EDL read once
// (a named pipe gives its bytes only once), the bin as a listing or a
// delivery folder, an input told apart by its kind, and matching with its
// failure said.

#include "conform/messages.h"
#include "records/bin_index.h"
#include "records/edl_document.h"
#include "records/folder_scan.h"
#include "versioning/matching.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrin {

/// @brief How an EDL is read.
enum class EdlReading {
    /// The conform's own rules: the events it updates, written as a new list.
    standard,
    /// Every event line, kept where it stands to be updated in place
    /// (files/edl_whole_cut_reader.h); the export writes the whole cut.
    whole_cut,
};

/// @brief An EDL as an import reads it.
struct EdlImport {
    EdlDocument document;
    /// The text holds the marker of an EDL this program wrote.
    bool generated = false;
};

/// @brief Reads the EDL at @p path once: decodes it, looks for the marker of
/// a generated EDL in the decoded text, and parses it in @p reading. Reading
/// the file once matters: a named pipe gives its bytes only once.
/// @throws ConformError "Error parsing EDL file: " and the reason.
EdlImport read_edl(const QString& path, EdlReading reading = EdlReading::standard);

/// @brief A bin as an import reads it.
struct BinImport {
    BinIndex bin;
    /// A delivery folder read as the bin: what its scan found. Nothing for
    /// a bin listing.
    std::optional<FolderScanCounts> scan;
};

/// @brief Reads the bin at @p path: a bin listing (tab-delimited text or
/// ALE), or a delivery folder (read_delivery_folder), whose scan @p control
/// reports and may stop.
/// @throws ConformError "Error parsing bin file: " and the reason;
///         FolderScanCancelled when @p control stops the scan.
BinImport read_bin_input(const QString& path, FolderScanControl* control = nullptr);

/// @brief The bin index of read_bin_input.
BinIndex read_bin(const QString& path);

/// @brief What a file or folder handed to Kestrin (dropped on the window)
/// is taken for.
enum class InputKind { edl, bin_listing, delivery_folder, unknown };

/// @brief Tells an input apart without reading it all: a folder is a
/// delivery; a file named *.edl is an EDL and one named *.ale a bin listing;
/// any other regular file is a bin listing when its first line is an ALE's
/// "Heading" or names, between tabs, a column that holds "name", an EDL when
/// an event-like line is among its first lines, and otherwise a bin listing
/// when named *.txt or *.tab; anything else (no regular file among it) is
/// unknown.
InputKind guess_input_kind(const QString& path);

/// @brief perform_matching of @p events, read from @p edl_file, with @p bin,
/// read from @p bin_file.
/// @throws ConformError "Out of memory while matching "EDL" with "BIN"" when
/// memory runs out.
std::optional<MatchTables> match_files(const std::vector<EdlClip>& events, const BinIndex& bin,
                                       const QString& edl_file, const QString& bin_file);

/// @brief How many of the event lines that the default reading passed over
/// hold a clip of which the bin has another version, which the whole cut
/// would write: without downgrades (newer versions), and with them.
struct PassedOverUpdates {
    std::size_t updates = 0;
    std::size_t with_downgrades = 0;

    /// @brief The count under @p options.
    std::size_t under(const ExportOptions& options) const noexcept
    {
        return options.allow_downgrades ? with_downgrades : updates;
    }

    bool operator==(const PassedOverUpdates&) const = default;
};

/// @brief A matching run over a document: its tables, and what the whole
/// cut would update among the lines the default reading passed over.
struct DocumentMatch {
    MatchTables tables;
    PassedOverUpdates passed_over_updates;
};

/// @brief match_files of @p document's events, and in the same run (which
/// builds what it needs of the bin once) of its passed-over lines as the
/// whole cut reads them (EdlDocument::passed_over_read_whole), decided as
/// the whole cut decides them and counted. Nothing, as match_files, when
/// the events or the bin are empty.
/// @throws ConformError as match_files does.
std::optional<DocumentMatch> match_document(const EdlDocument& document, const BinIndex& bin,
                                            const QString& edl_file, const QString& bin_file);

/// @brief decide_events of @p document's events with @p tables under
/// @p options, read from @p edl_file and @p bin_file.
/// @throws ConformError as match_files does when memory runs out.
ExportDecisions decide_files(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                             const QString& edl_file, const QString& bin_file);

/// @brief Whether @p path is a folder (links followed), which a conform
/// reads as a delivery.
bool is_delivery_folder(const QString& path);

} // namespace kestrin
