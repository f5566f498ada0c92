#include "conform/conform.h"

#include "common/atomic_file.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "common/text_rules.h"
#include "files/bin_reader.h"
#include "files/edl_in_place_writer.h"
#include "files/edl_line_matcher.h"
#include "files/line_kinds.h"
#include "files/edl_reader.h"
#include "files/edl_whole_cut_reader.h"
#include "files/edl_writer.h"
#include "files/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }


ExportOutcome _outcome_of(const ExportCount& count)
{
    ExportOutcome outcome;
    outcome.events_written = count.events;
    outcome.events_updated = count.updated;
    outcome.reels_kept = count.reels_kept;
    outcome.names_kept = count.names_kept;
    outcome.names_unwritten = count.names_unwritten;
    return outcome;
}

/// A whole-cut export is counted by what the in-place writer does.
ExportOutcome _outcome_of(const WholeCutCount& count)
{
    ExportOutcome outcome;
    outcome.events_written = count.events;
    outcome.reels_kept = count.reels_kept;
    outcome.names_kept = count.names_kept;
    outcome.whole_cut = true;
    outcome.events_updated = count.updated;
    outcome.names_unwritten = count.names_unwritten;
    outcome.encoding_given_up = count.encoding_given_up;
    return outcome;
}

/// "1 event", "2 events".
QString _counted(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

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

/// The reason of a failed read: a file too large for memory says so, by name.
QString _read_failure(const std::exception& failure, const QString& path)
{
    return message_of(failure, too_large_to_read(path));
}

} // namespace

EdlImport read_edl(const QString& path, EdlReading reading)
{
    try {
        EdlImport import;
        if (reading == EdlReading::whole_cut) {
            // The whole cut is written from the text itself: it is read whole,
            // and the document holds it, with the form to write it in again.
            TextForm form;
            const QString text = read_text_file(path, &form);
            import.generated = text.contains(QStringView(GENERATED_MARKER));
            import.document = parse_whole_cut_edl_text(text, std::move(form));
            return import;
        }
        // Read in pieces, never whole: the text of a long cut would take
        // twice the file's size in memory next to the events read from it.
        TextPieceReader file(path);
        std::optional<EdlParser> parser(std::in_place, file.file_size());
        for (QStringView piece = file.next_piece(); !piece.isNull(); piece = file.next_piece()) {
            if (file.started_over()) {
                // The text again from its start, in another encoding.
                parser.emplace(file.file_size());
                import.generated = false;
            }
            // The marker holds no line feed, so no piece cuts it in two.
            import.generated = import.generated || piece.contains(QStringView(GENERATED_MARKER));
            parser->feed(piece);
        }
        import.document = parser->finish();
        return import;
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::EDL_READ_FAILED) + _read_failure(failure, path));
    }
}

BinImport read_bin_input(const QString& path, FolderScanControl* control)
{
    const bool folder = is_delivery_folder(path);
    try {
        if (folder) {
            DeliveryBin delivery = read_delivery_folder(path, control);
            return BinImport{std::move(delivery.bin), std::move(delivery.counts)};
        }
        return BinImport{parse_bin_file(path), std::nullopt};
    } catch (const FolderScanCancelled&) {
        throw;
    } catch (const std::exception& failure) {
        // A folder is no file too large to read: the step and the folder are named.
        if (folder) {
            throw ConformError(_text(conform_text::BIN_READ_FAILED)
                               + message_of(failure, _text(conform_text::FOLDER_OUT_OF_MEMORY).arg(_shown(path))));
        }
        throw ConformError(_text(conform_text::BIN_READ_FAILED) + _read_failure(failure, path));
    }
}

BinIndex read_bin(const QString& path)
{
    return read_bin_input(path).bin;
}

InputKind guess_input_kind(const QString& path)
{
    const std::optional<struct stat> status = status_of(path);
    if (!status)
        return InputKind::unknown;
    if (S_ISDIR(status->st_mode))
        return InputKind::delivery_folder;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"edl")
        return InputKind::edl;
    if (extension == u"ale")
        return InputKind::bin_listing;
    if (!S_ISREG(status->st_mode))
        return InputKind::unknown; // a pipe would block, a device never end
    // Other names are told by their first lines (an EDL is often saved as
    // .txt): read as bytes, since only ASCII is looked for.
    const bool listing_name = extension == u"txt" || extension == u"tab";
    const int fd = ::open(native_path(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return listing_name ? InputKind::bin_listing : InputKind::unknown;
    constexpr qsizetype LOOK = 64 * 1024;
    QByteArray bytes(LOOK, Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), std::size_t(LOOK));
    ::close(fd);
    bytes.resize(got > 0 ? qsizetype(got) : 0);
    const QString head = QString::fromLatin1(bytes).remove(QChar(0));
    const QStringList lines = head.split(u'\n');
    const QString first = lines.isEmpty() ? QString() : trimmed_view(lines.front()).toString();
    if (first == u"Heading")
        return InputKind::bin_listing;
    // A listing's header names its columns between tabs.
    if (first.contains(u'\t'))
        for (const QString& cell : first.split(u'\t'))
            if (cell.contains(u"name", Qt::CaseInsensitive))
                return InputKind::bin_listing;
    EventLineMatch match;
    for (const QString& line : lines) {
        const QStringView trimmed = trimmed_view(line);
        if (match_event_line(trimmed, &match) || classify_passed_over_line(trimmed) != PassOverCause::none)
            return InputKind::edl;
    }
    return listing_name ? InputKind::bin_listing : InputKind::unknown;
}

std::optional<MatchTables> match_files(const std::vector<EdlClip>& events, const BinIndex& bin,
                                       const QString& edl_file, const QString& bin_file)
{
    try {
        return perform_matching(events, bin);
    } catch (const std::bad_alloc&) {
        throw ConformError(_text(conform_text::MATCHING_OUT_OF_MEMORY).arg(_shown(edl_file), _shown(bin_file)));
    }
}

QString overwrite_question(const ExistingOutput& existing)
{
    QString text = _text(conform_text::OUTPUT_EXISTS).arg(existing.name);
    if (!existing.link_target.isEmpty()) {
        text += u'\n';
        text += _text(existing.link_target_exists ? conform_text::OUTPUT_LINK_REPLACED
                                                   : conform_text::OUTPUT_LINK_CREATED)
                    .arg(existing.link_target);
    }
    return text + QStringLiteral("\n\n") + _text(conform_text::OVERWRITE_QUESTION);
}

QString passed_over_summary(const PassedOverLines& passed_over)
{
    if (passed_over.total() == 0)
        return {};
    const struct {
        std::size_t count;
        const char* one;
        const char* many;
    } CAUSES[] = {
        {passed_over.ax_reels, "on an AX reel", "on AX reels"},
        {passed_over.transitions, "transition", "transitions"},
        {passed_over.other_tracks, "on another track", "on other tracks"},
        {passed_over.drop_frame, "with drop-frame timecodes", "with drop-frame timecodes"},
        {passed_over.other, "in another form", "in other forms"},
    };
    QStringList causes;
    for (const auto& cause : CAUSES)
        if (cause.count != 0)
            causes << _counted(cause.count, cause.one, cause.many);
    return _counted(passed_over.total(), "event line", "event lines") + QStringLiteral(" passed over: ")
        + causes.join(QStringLiteral(", "));
}

QString passed_over_summary(const EdlDocument& document)
{
    QStringList parts;
    if (QString passed = passed_over_summary(document.passed_over); !passed.isEmpty())
        parts << passed;
    const LeftOutLines& left_out = document.left_out;
    if (left_out.total() != 0) {
        const struct {
            std::size_t count;
            const char* one;
            const char* many;
        } KINDS[] = {
            {left_out.motion_effects, "motion effect", "motion effects"},
            {left_out.locators, "locator", "locators"},
            {left_out.colour_decisions, "colour decision", "colour decisions"},
            {left_out.audio, "audio channel line", "audio channel lines"},
            {left_out.comments, "comment", "comments"},
            {left_out.other, "other line", "other lines"},
        };
        QStringList kinds;
        for (const auto& kind : KINDS)
            if (kind.count != 0)
                kinds << _counted(kind.count, kind.one, kind.many);
        parts << _counted(left_out.total(), "other line", "other lines") + QStringLiteral(" left out: ")
                + kinds.join(QStringLiteral(", "));
    }
    if (parts.isEmpty())
        return {};
    QString line = parts.join(QStringLiteral(" \u00b7 "));
    // Read whole, nothing is lost: what it passes over stays in the file.
    if (!document.whole_cut)
        line += QStringLiteral(" (the whole cut keeps every line)");
    return line;
}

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
        if (inputs.document.whole_cut || passed_over.total() == 0)
            throw ConformError(_text(conform_text::NO_EVENTS));
        throw ConformError(_text(conform_text::NO_EVENTS) + u'\n'
                           + _text(conform_text::NO_EVENTS_READ_WHOLE)
                                 .arg(passed_over_summary(passed_over), questions.how_to_read_whole()));
    }
    if (inputs.tables.empty())
        questions.match();
}

std::optional<DocumentMatch> match_document(const EdlDocument& document, const BinIndex& bin,
                                            const QString& edl_file, const QString& bin_file)
{
    const EdlDocument* const lines = document.passed_over_read_whole.get();
    if (lines == nullptr) {
        std::optional<MatchTables> tables = match_files(document.events, bin, edl_file, bin_file);
        if (!tables)
            return std::nullopt;
        return DocumentMatch{std::move(*tables), {}};
    }
    std::optional<std::pair<MatchTables, MatchTables>> both;
    try {
        both = perform_matching(document.events, lines->events, bin);
    } catch (const std::bad_alloc&) {
        throw ConformError(_text(conform_text::MATCHING_OUT_OF_MEMORY).arg(_shown(edl_file), _shown(bin_file)));
    }
    if (!both)
        return std::nullopt;
    // Decided with downgrades: without them, an older version is not
    // written and a newer one is written alike.
    PassedOverUpdates updates;
    for (std::size_t i = 0; i < lines->events.size(); ++i) {
        const ExportDecision decision = decide_export(*lines, i, both->second, ExportOptions{true, true});
        updates.with_downgrades += decision.takes_bin_version() ? 1 : 0;
        updates.updates += decision.effect == EventEffect::updated ? 1 : 0;
    }
    return DocumentMatch{std::move(both->first), updates};
}

QString passed_over_updates_text(std::size_t updates, const QString& how)
{
    if (updates == 1)
        return _text(conform_text::ONE_PASSED_OVER_UPDATE).arg(how);
    return _text(conform_text::PASSED_OVER_UPDATES).arg(updates).arg(how);
}

ExportCheck check_export(const ExportInputs& inputs, ExportQuestions& questions)
{
    check_change_list(inputs, questions);
    ExportCheck check{count_export(inputs.document, inputs.tables, inputs.options)};
    // Read the default way, an EDL can hold updates on the lines the reading
    // passes over (a dissolve's incoming shot, clips on "AX" reels), which
    // the export as it stands leaves out without a word.
    const std::size_t passed_over = inputs.document.whole_cut || inputs.passed_over_updates == nullptr
        ? 0
        : inputs.passed_over_updates->under(inputs.options);
    if (passed_over != 0) {
        check.answer = questions.offer_whole_cut(passed_over, check.count.events);
        if (check.answer != WholeCutAnswer::plain)
            return check;
    }
    if (check.count.events == 0) {
        // The window offers the whole cut in the box that says so; this is
        // what the command says.
        throw ConformError(passed_over == 0
                               ? _text(conform_text::EMPTY_EDL)
                               : _text(conform_text::EMPTY_EDL_WHOLE_CUT)
                                     .arg(passed_over_updates_text(passed_over,
                                                                   _text(conform_text::COMMAND_WHOLE_CUT_HINT))),
                           ConformError::Stage::checking, _text(conform_text::EMPTY_EDL_TITLE));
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
    const ExportCount& count = check.count;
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
                outcome = _outcome_of(write_whole_cut_edl(sink, inputs.document, inputs.tables, inputs.options));
            } else {
                write_updated_edl(sink, inputs.document, inputs.tables, inputs.options);
                outcome = _outcome_of(count);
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

QString export_detail(const ExportOutcome& outcome)
{
    // Read whole, each side of a transition or a key is an event line of
    // its own: the count says event lines, which is what it counts.
    const QString noun = outcome.whole_cut ? QStringLiteral("event line") : QStringLiteral("event");
    const QString events = outcome.events_written == 1 ? QStringLiteral("1 ") + noun
                                                       : QStringLiteral("%1 %2s").arg(outcome.events_written).arg(noun);
    QString detail = QStringLiteral("%1\n%2 written%3, %4 updated.")
                         .arg(QDir::toNativeSeparators(outcome.output_path), events,
                              outcome.whole_cut ? QStringLiteral(" (the whole cut)") : QString())
                         .arg(outcome.events_updated);
    if (const QString notice = export_notice(outcome); !notice.isEmpty())
        detail += u'\n' + notice;
    if (!outcome.passed_over.isEmpty())
        detail += u'\n' + outcome.passed_over;
    return detail;
}

QString export_notice(const ExportOutcome& outcome)
{
    QStringList sentences;
    if (outcome.reels_kept == 1)
        sentences += _text(conform_text::ONE_REEL_KEPT);
    else if (outcome.reels_kept > 1)
        sentences += _text(conform_text::REELS_KEPT).arg(outcome.reels_kept);
    if (outcome.names_kept == 1)
        sentences += _text(conform_text::ONE_NAME_KEPT);
    else if (outcome.names_kept > 1)
        sentences += _text(conform_text::NAMES_KEPT).arg(outcome.names_kept);
    if (outcome.names_unwritten == 1)
        sentences += _text(conform_text::ONE_NAME_UNWRITTEN);
    else if (outcome.names_unwritten > 1)
        sentences += _text(conform_text::NAMES_UNWRITTEN).arg(outcome.names_unwritten);
    if (!outcome.encoding_given_up.isEmpty())
        sentences += _text(conform_text::ENCODING_GIVEN_UP).arg(outcome.encoding_given_up);
    return sentences.join(u' ');
}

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
    return ExportInputs{request.edl_file, request.bin_file, prepared.document, prepared.tables, request.options,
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
    const ExportInputs inputs = request_inputs(request, prepared);
    // The request's answers always go on with the export as it stands.
    const ExportCount count = check_export(inputs, answers).count;
    try {
        if (prepared.document.whole_cut) {
            WholeCutCount written;
            QByteArray bytes = render_whole_cut_edl(prepared.document, prepared.tables, request.options, &written);
            return RenderedConform{std::move(bytes), _outcome_of(written)};
        }
        return RenderedConform{render_updated_edl(prepared.document, prepared.tables, request.options),
                               _outcome_of(count)};
    } catch (const std::exception& failure) {
        throw ConformError(
            _text(conform_text::WRITE_FAILED)
                + message_of(failure, _text(conform_text::RENDERING_OUT_OF_MEMORY).arg(_shown(request.edl_file))),
            ConformError::Stage::writing);
    }
}

} // namespace kestrin
