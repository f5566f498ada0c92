#pragma once

// The command line of kestrin-conform: its options, what they ask for, and
// the usage text that lists them.

#include "versioning/matching.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

/// @brief The command's name, as the usage and its messages give it.
inline constexpr char16_t CONFORM_PROGRAM_NAME[] = u"kestrin-conform";

/// @brief Wrong or missing arguments; the text says which.
struct UsageError {
    QString message;
};

enum class ConformMode { conform, analysis, help, version };
enum class RowFormat { tsv, json };

/// @brief What the arguments ask for.
struct ConformArguments {
    ConformMode mode = ConformMode::conform;
    std::optional<QString> edl;
    std::optional<QString> bin;
    std::optional<QString> output_dir;
    std::optional<QString> search;
    std::optional<RowFormat> format;
    /// Where to write the change list (its extension names the format).
    std::optional<QString> change_list;
    /// Write the change list alone, no EDL.
    bool no_edl = false;
    bool to_stdout = false;
    bool force = false;
    bool allow_generated = false;
    bool whole_cut = false;
    ExportOptions options;
};

/// @brief Reads @p arguments (without the program's name).
/// @throws UsageError naming what is wrong: an unknown option, a value
///         missing or given to a flag, an option given twice, options that
///         exclude each other, a missing --edl or --bin.
ConformArguments parse_conform_arguments(const QStringList& arguments);

/// @brief The usage text printed by --help.
QString conform_usage();

} // namespace kestrin
