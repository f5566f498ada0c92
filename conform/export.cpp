#include "conform/export.h"

#include "common/atomic_file.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "files/edl_in_place_writer.h"
#include "files/edl_writer.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

/// How an export of @p inputs went: its decisions' counts, and what the
/// whole cut's writer said of the encoding.
ExportOutcome _outcome_of(const ExportInputs& inputs, QString encoding_given_up = {})
{
    ExportOutcome outcome;
    outcome.counts = inputs.decisions.counts;
    outcome.whole_cut = inputs.document.whole_cut != nullptr;
    outcome.encoding_given_up = std::move(encoding_given_up);
    return outcome;
}

/// The full path of @p path without links, "." or "..", as the user will
/// find the file: resolved by the system where it exists, else its folder
/// resolved and its name behind it.
QString _real_path(const QString& path)
{
    const auto resolved = [](const QString& some_path) -> std::optional<QString> {
        char* real = ::realpath(native_path(some_path).constData(), nullptr);
        if (real == nullptr)
            return std::nullopt;
        QString text = path_from_native(real);
        std::free(real);
        return text;
    };
    if (std::optional<QString> whole = resolved(path))
        return *whole;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (std::optional<QString> real_folder = resolved(folder))
        return (real_folder->endsWith(u'/') ? *real_folder : *real_folder + u'/') + path.mid(slash + 1);
    return QFileInfo(path).absoluteFilePath();
}

/// What stands at the output path, a dangling link included; nothing when
/// the path is free.
std::optional<ExistingOutput> _existing_output(const OutputTarget& target, const QString& output_name)
{
    const std::optional<struct stat> status = target.look();
    if (!target.through_link() && !status)
        return std::nullopt;
    ExistingOutput existing{output_name, target.path(), {}, false};
    if (target.through_link()) {
        existing.link_target_exists = status.has_value();
        existing.link_target = _shown(_real_path(target.file_path()));
    }
    return existing;
}

/// Refuses at once, before anything is asked, a write that must not happen
/// whatever the answer: over one of the inputs, or over anything that is no
/// regular file and no folder (a device, a named pipe, a socket). Inputs
/// are told by identity, not names: a link or a chain of links, a hard
/// link, a path through "..", or another case of the name on a file system
/// that ignores case all lead to the same device and inode.
void _refuse_to_replace(const OutputTarget& target, const ExportInputs& inputs, const QString& failure_prefix)
{
    const std::optional<struct stat> status = target.look();
    if (!status)
        return; // nothing there yet: the write creates a file
    const std::pair<const QString*, const char16_t*> input_files[] = {
        {&inputs.edl_file, conform_text::WOULD_REPLACE_EDL},
        {&inputs.bin_file, conform_text::WOULD_REPLACE_BIN},
    };
    for (const auto& [input, text] : input_files) {
        if (!input->isEmpty() && identity_of(*input) == FileIdentity::of(*status)) {
            throw ConformError(failure_prefix + _text(text).arg(_shown(target.path()), _shown(*input)),
                               ConformError::Stage::writing);
        }
    }
    // A folder is asked about like a file, and then refused by the write.
    const std::optional<QString> kind = S_ISDIR(status->st_mode) ? std::nullopt : file_kind_words(status->st_mode);
    if (kind) {
        throw ConformError(failure_prefix
                               + target.failure(QStringLiteral("it is %1, not a regular file").arg(*kind)).message(),
                           ConformError::Stage::writing);
    }
}

} // namespace

void check_change_list(const ExportInputs& inputs, ExportQuestions& questions)
{
    if (inputs.edl_file.isEmpty())
        throw ConformError(_text(conform_text::NO_EDL_CHOSEN));
    if (inputs.bin_file.isEmpty())
        throw ConformError(_text(conform_text::NO_BIN_CHOSEN));
    if (inputs.document.events.empty()) {
        // Every event line may be one the default reading passes over (on
        // "AX" reels, as editing systems that link to files write them all):
        // the second line says so, and what reads them.
        const PassedOverLines& passed_over = inputs.document.passed_over;
        const QString why = inputs.document.whole_cut || passed_over.total() == 0
            ? QString()
            : u'\n'
                + _text(conform_text::NO_EVENTS_READ_WHOLE)
                      .arg(passed_over_summary(passed_over), questions.how_to_read_whole());
        throw ConformError(_text(conform_text::NO_EVENTS) + why, ConformError::Stage::checking,
                           _text(conform_text::ERROR_TITLE), ConformError::Kind::no_events);
    }
    if (inputs.tables.empty())
        questions.match();
}

ExportCheck check_export(const ExportInputs& inputs, ExportQuestions& questions)
{
    check_change_list(inputs, questions);
    ExportCheck check{inputs.decisions.counts};
    // Read the default way, an EDL can hold updates on the lines the reading
    // passes over (a dissolve's incoming shot, clips on "AX" reels), which
    // the export as it stands leaves out without a word.
    const std::size_t passed_over = inputs.document.whole_cut || inputs.passed_over_updates == nullptr
        ? 0
        : inputs.passed_over_updates->under(inputs.options);
    if (passed_over != 0) {
        check.answer = questions.offer_whole_cut(passed_over, check.count.written);
        if (check.answer != WholeCutAnswer::plain)
            return check;
    }
    if (check.count.written == 0) {
        // The window offers the whole cut in the box that says so; this is
        // what the command says.
        throw ConformError(passed_over == 0
                               ? _text(conform_text::EMPTY_EDL)
                               : _text(conform_text::EMPTY_EDL_WHOLE_CUT)
                                     .arg(passed_over_updates_text(passed_over,
                                                                   _text(conform_text::COMMAND_WHOLE_CUT_HINT))),
                           ConformError::Stage::checking, _text(conform_text::EMPTY_EDL_TITLE),
                           ConformError::Kind::empty_edl);
    }
    return check;
}

namespace {

/// A file that an export makes, in the steps that let two be written as
/// one: the path looked up once and checked, the question over what stands
/// there, the bytes written in full beside it, and the rename. Every
/// failure is a ConformError at stage writing, after the prefix.
class ExportFile {
public:
    ExportFile(const ExportInputs& inputs, const QString& output_path, const QString& failure_prefix)
        : inputs_(inputs), path_(output_path), name_(QFileInfo(output_path).fileName()), prefix_(failure_prefix)
    {
        _guarded([&] {
            // Looked up once: whatever another process does to the path's
            // links from here on, the export writes the file found now, or
            // nothing.
            target_.emplace(output_path);
            _refuse_to_replace(*target_, inputs_, prefix_);
        });
    }

    const QString& path() const noexcept { return path_; }
    bool same_file_as(const ExportFile& other) const { return target_->same_file_as(*other.target_); }

    /// Without the user's leave nothing is replaced, also not a file that
    /// appears while the export runs: the write then creates the file only
    /// where nothing stands. False when the user declined.
    bool ask(ExportQuestions& questions)
    {
        return _guarded([&] {
            const std::optional<ExistingOutput> existing = _existing_output(*target_, name_);
            if (!existing)
                return true;
            if (!questions.replace_existing(*existing))
                return false;
            // What stands there now, however long the user took to answer;
            // the write replaces exactly that.
            _refuse_to_replace(*target_, inputs_, prefix_);
            if (const std::optional<struct stat> status = target_->look())
                replacing_ = FileIdentity::of(*status);
            return true;
        });
    }

    /// Writes what @p produce makes in full beside the file's name.
    void prepare(const std::function<void(ByteSink&)>& produce)
    {
        _guarded([&] { prepared_.emplace(*target_, replacing_, produce); });
    }

    /// Gives the prepared bytes the file's name.
    void commit()
    {
        _guarded([&] { prepared_->commit(); });
    }

private:
    template <typename Step>
    auto _guarded(Step step) const -> decltype(step())
    {
        try {
            return step();
        } catch (const ConformError&) {
            throw;
        } catch (const OutputExistsError&) {
            // Another program wrote the file meanwhile: the same words as
            // when it was there from the start.
            throw ConformError(_text(conform_text::OUTPUT_EXISTS).arg(name_), ConformError::Stage::writing);
        } catch (const std::exception& failure) {
            throw ConformError(prefix_
                                   + message_of(failure, _text(conform_text::WRITING_OUT_OF_MEMORY).arg(_shown(path_))),
                               ConformError::Stage::writing);
        }
    }

    const ExportInputs& inputs_;
    QString path_;
    QString name_;
    QString prefix_;
    std::optional<OutputTarget> target_;
    std::optional<FileIdentity> replacing_;
    std::optional<PreparedFile> prepared_; ///< after target_: it writes there
};

/// export_conform, with @p companion written as one with the EDL when given.
ExportOutcome _export_conform(const ExportInputs& inputs, ExportQuestions& questions, const CompanionFile* companion)
{
    const ExportCheck check = check_export(inputs, questions);
    if (check.answer != WholeCutAnswer::plain) {
        ExportOutcome outcome;
        outcome.whole_cut_chosen = check.answer == WholeCutAnswer::whole_cut;
        return outcome;
    }
    questions.started();
    QString output_path;
    try {
        const std::optional<QString> folder = questions.output_folder(QFileInfo(inputs.edl_file).absolutePath());
        if (!folder || folder->isEmpty())
            return {};

        output_path = QDir::cleanPath(QDir(*folder).filePath(output_file_name(inputs.edl_file)));
        ExportFile edl(inputs, output_path, _text(conform_text::WRITE_FAILED));
        std::optional<ExportFile> second;
        if (companion != nullptr) {
            second.emplace(inputs, companion->path, companion->failure_prefix);
            // Whatever the answers, the second would overwrite the first.
            if (edl.same_file_as(*second)) {
                throw ConformError(_text(conform_text::SAME_FILE_AS_EDL)
                                       .arg(companion->description, _shown(companion->path), _shown(output_path)),
                                   ConformError::Stage::writing);
            }
        }
        if (!edl.ask(questions) || (second && !second->ask(questions)))
            return {};

        ExportOutcome outcome;
        edl.prepare([&](ByteSink& sink) {
            if (inputs.document.whole_cut) {
                outcome = _outcome_of(inputs, write_whole_cut_edl(sink, inputs.document, inputs.decisions.events));
            } else {
                write_updated_edl(sink, inputs.document, inputs.decisions.events);
                outcome = _outcome_of(inputs);
            }
        });
        if (second)
            second->prepare(companion->produce);
        // Both are on the disk in full: only the renames are left.
        edl.commit();
        if (second) {
            try {
                second->commit();
            } catch (const ConformError& failure) {
                throw ConformError(_text(conform_text::EDL_WRITTEN_ALONE).arg(failure.message(), _shown(output_path)),
                                   ConformError::Stage::writing, failure.title());
            }
        }
        outcome.written = true;
        outcome.output_path = output_path;
        outcome.passed_over = passed_over_summary(inputs.document);
        return outcome;
    } catch (const ConformError&) {
        throw;
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::WRITE_FAILED)
                               + message_of(failure, _text(conform_text::WRITING_OUT_OF_MEMORY).arg(_shown(output_path))),
                           ConformError::Stage::writing);
    }
}

} // namespace

bool write_export_file(const ExportInputs& inputs, ExportQuestions& questions, const QString& output_path,
                       const std::function<void(ByteSink&)>& produce, const QString& failure_prefix)
{
    ExportFile file(inputs, output_path, failure_prefix);
    if (!file.ask(questions))
        return false;
    file.prepare(produce);
    file.commit();
    return true;
}

ExportOutcome export_conform(const ExportInputs& inputs, ExportQuestions& questions)
{
    return _export_conform(inputs, questions, nullptr);
}

ExportOutcome export_conform(const ExportInputs& inputs, ExportQuestions& questions, const CompanionFile& companion)
{
    return _export_conform(inputs, questions, &companion);
}

RenderedExport render_export(const ExportInputs& inputs, ExportQuestions& questions)
{
    // Rendered for elsewhere, the export goes on as it stands.
    check_export(inputs, questions);
    try {
        if (inputs.document.whole_cut) {
            QString given_up;
            QByteArray bytes = render_whole_cut_edl(inputs.document, inputs.decisions.events, &given_up);
            return RenderedExport{std::move(bytes), _outcome_of(inputs, std::move(given_up))};
        }
        return RenderedExport{render_updated_edl(inputs.document, inputs.decisions.events), _outcome_of(inputs)};
    } catch (const std::exception& failure) {
        throw ConformError(
            _text(conform_text::WRITE_FAILED)
                + message_of(failure, _text(conform_text::RENDERING_OUT_OF_MEMORY).arg(_shown(inputs.edl_file))),
            ConformError::Stage::writing);
    }
}

} // namespace kestrin
