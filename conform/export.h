#pragma once

// An export: the checks before it, the questions it asks on its way
// (ExportQuestions: the window asks the user, the command answers from its
// options), and the rules of every file it writes (never an input, never
// anything but a regular file, never without leave over an existing file,
// and atomically).

#include "common/atomic_file.h"
#include "conform/import.h"
#include "conform/messages.h"
#include "records/edl_document.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace kestrin {

/// @brief What stands at the output path when an export is about to write.
struct ExistingOutput {
    QString name; ///< the output file's name
    QString path; ///< the output path
    /// When the path is a symbolic link: the file at the end of its chain of
    /// links (which the write replaces, or creates when nothing is there),
    /// as a full path without links. Empty when the path is no link.
    QString link_target;
    bool link_target_exists = false;
};

/// @brief The answer to the offer of the whole cut (ExportQuestions).
enum class WholeCutAnswer {
    plain,     ///< the export as it stands
    whole_cut, ///< the whole cut in its place: the export does not go on
    cancel,    ///< neither
};

/// @brief The questions an export asks on its way. The window puts them to
/// the user; the command answers them from its options.
class ExportQuestions {
public:
    virtual ~ExportQuestions() = default;

    /// The default reading passed over @p updates event lines that the whole
    /// cut would update; the export as it stands writes @p events (0:
    /// nothing, and it then fails with "Empty EDL"). Whether to export the
    /// whole cut in its place. As asked (the export as it stands), unless
    /// answered otherwise.
    virtual WholeCutAnswer offer_whole_cut(std::size_t updates, std::size_t events)
    {
        static_cast<void>(updates);
        static_cast<void>(events);
        return WholeCutAnswer::plain;
    }
    /// Every match table is empty: run matching, filling the tables that
    /// ExportInputs refers to (the window rebuilds its view as well).
    virtual void match() = 0;
    /// The checks passed and the export begins.
    virtual void started() {}
    /// The folder to write into, or nothing when the user cancels.
    /// @p edl_folder: the folder that holds the EDL.
    virtual std::optional<QString> output_folder(const QString& edl_folder) = 0;
    /// Whether to replace what stands at the output path.
    virtual bool replace_existing(const ExistingOutput& existing) = 0;
    /// How the user turns the whole cut on where they are: the window's
    /// setting or the command's option, for the hint after NO_EVENTS.
    virtual QString how_to_read_whole() const = 0;
};

/// @brief What an export works on: the state of the conform as it stands.
struct ExportInputs {
    const QString& edl_file; ///< empty: none chosen
    const QString& bin_file; ///< empty: none chosen
    const EdlDocument& document;
    const MatchTables& tables; ///< filled by ExportQuestions::match when all are empty
    /// Every event's decision under @c options (decide_events), which
    /// ExportQuestions::match makes anew with the tables.
    const ExportDecisions& decisions;
    ExportOptions options;
    /// What the whole cut would update among the lines the default reading
    /// passed over (match_document), for the offer of the whole cut; worked
    /// out again, as the tables are, by ExportQuestions::match. Null:
    /// nothing to offer.
    const PassedOverUpdates* passed_over_updates = nullptr;
};

/// @brief How an export ended.
struct ExportOutcome {
    bool written = false;  ///< false: the user cancelled, or chose the whole cut
    QString output_path;   ///< the file written
    /// What the export did with every event, as its decisions count it.
    OutcomeCounts counts;
    /// The whole cut was written: every event line, updated in place.
    bool whole_cut = false;
    /// Whole cut: the EDL's own encoding, when it could not hold every new
    /// clip name and reel and the file was written in UTF-8; else empty.
    /// (The initialiser lets a brace list that names the members before it
    /// alone leave it out without a warning.)
    QString encoding_given_up{};
    /// What the reading of the EDL passed over and left out
    /// (passed_over_summary); empty when nothing.
    QString passed_over{};
    /// Offered the whole cut in its place, the user took it: nothing was
    /// written, and the caller switches to the whole cut and exports that.
    bool whole_cut_chosen{};
};

/// @brief How the checks before an export ended.
struct ExportCheck {
    OutcomeCounts count; ///< what the export writes as it stands
    /// plain: the export goes on; else the user took the whole cut or
    /// cancelled when it was offered.
    WholeCutAnswer answer = WholeCutAnswer::plain;
};

/// @brief The checks before anything is asked: a chosen EDL and bin, events
/// to write, matching when it has not run, the offer of the whole cut when
/// the default reading passed over lines that it would update
/// (ExportQuestions::offer_whole_cut), and at least one event that the
/// export writes (a document read whole writes every event: it is decided
/// with export_options_for). Returns what it writes.
/// @throws ConformError at stage checking ("Empty EDL" under its own title,
/// saying how many updates the whole cut would write when there are any).
ExportCheck check_export(const ExportInputs& inputs, ExportQuestions& questions);

/// @brief The checks before a change list is written: a chosen EDL and bin,
/// events read, and matching when it has not run. Unlike check_export, an
/// export that would write nothing is listed all the same: the list says why.
/// @throws ConformError at stage checking.
void check_change_list(const ExportInputs& inputs, ExportQuestions& questions);

/// @brief Writes a file that an export makes, at @p output_path, under the
/// rules of the EDL's export: the question over an existing file (asked
/// through @p questions), the refusal to replace either input or anything
/// that is no regular file, and the atomic write of what @p produce makes.
/// Returns false when the user declined to replace the file.
/// @throws ConformError at stage writing ("Error generating EDL: " and the
/// reason unless @p failure_prefix gives another).
bool write_export_file(const ExportInputs& inputs, ExportQuestions& questions, const QString& output_path,
                       const std::function<void(ByteSink&)>& produce,
                       const QString& failure_prefix = QString::fromUtf16(conform_text::WRITE_FAILED));

/// @brief The whole export: check_export, then the output folder, the
/// question over an existing file, a last check that the file the write
/// would replace is neither input (the same file by device and inode,
/// whatever links or names lead to it), and the write: the in-place writer
/// for a document read whole, the EDL writer otherwise.
/// @throws ConformError; at stage writing ("Error generating EDL: " and the
/// reason) once ExportQuestions::started was called.
ExportOutcome export_conform(const ExportInputs& inputs, ExportQuestions& questions);

/// @brief A second file that an export writes with its EDL.
struct CompanionFile {
    QString path;
    QString description;    ///< what it is, in messages: "the change list"
    QString failure_prefix; ///< before the reason of a failed write
    /// Makes its bytes, once the export's checks have passed.
    std::function<void(ByteSink&)> produce;
};

/// @brief export_conform, writing @p companion with the EDL as one: both
/// paths are looked up and checked, and a companion that would be the EDL's
/// own file (through links, hard links or another spelling of its path) is
/// refused, before anything is written; both files are then written in full
/// beside their names before either takes its name, so that a failure
/// writing either leaves neither. Should the companion's rename still fail
/// after the EDL's, the message says that the EDL was written.
/// @throws ConformError as export_conform; the companion's failures carry
/// its own prefix.
ExportOutcome export_conform(const ExportInputs& inputs, ExportQuestions& questions, const CompanionFile& companion);

/// @brief The bytes an export would write, and how it went.
struct RenderedExport {
    QByteArray bytes;
    ExportOutcome outcome; ///< written stays false and output_path empty
};

/// @brief check_export, then the bytes that the export would write, for
/// writing elsewhere (standard output): the export as it stands.
/// @throws ConformError as check_export; at stage writing when the bytes
/// cannot be made.
RenderedExport render_export(const ExportInputs& inputs, ExportQuestions& questions);

} // namespace kestrin
