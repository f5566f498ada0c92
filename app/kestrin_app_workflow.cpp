// KestrinApp: the two imports, the automatic second import, matching and the
// export, with every dialog, message and status text on that road.

#include "app/kestrin_app.h"

#include "report/change_list_report.h"
#include "app/input_file.h"
#include "app/launcher.h"
#include "common/file_kind.h"
#include "app/user_dialogs.h"
#include "app/wait_cursor.h"
#include "conform/conform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <atomic>

namespace kestrin {

// ---- Reading, matching, writing ----------------------------------------------------

void KestrinApp::parse_edl_file()
{
    if (edl_file.isEmpty())
        return;
    _use_edl(read_edl(edl_file, _edl_reading()).document);
}

void KestrinApp::_use_edl(EdlDocument&& document)
{
    edl_document = std::move(document);
    // The tables are keyed by event index: kept over a new event list they
    // would pair its events with the bin clips of the previous list's events,
    // and an export would write those names under the wrong timecodes.
    match_tables = MatchTables{};
    passed_over_updates = PassedOverUpdates{};
}

void KestrinApp::parse_bin_file()
{
    if (bin_file.isEmpty())
        return;
    bin_clips = read_bin(bin_file);
}

void KestrinApp::perform_matching()
{
    // With either list empty the last run's tables stay; the view and the
    // decisions follow the lists all the same.
    if (std::optional<DocumentMatch> matched = match_document(edl_document, bin_clips, edl_file, bin_file)) {
        match_tables = std::move(matched->tables);
        passed_over_updates = matched->passed_over_updates;
    }
    update_analysis();
}

EdlReading KestrinApp::_edl_reading() const noexcept
{
    return whole_cut != 0 ? EdlReading::whole_cut : EdlReading::standard;
}

// ---- Imports ----------------------------------------------------------------------------

void KestrinApp::_start_secondary_import_timer()
{
    QTimer::singleShot(SECONDARY_IMPORT_DELAY_MS, this,
                       [this] { _run_guarded([this] { prompt_secondary_import(); }); });
}

bool KestrinApp::_matching_follows() const
{
    return !edl_file.isEmpty() && !bin_file.isEmpty() && !edl_clips.empty() && !bin_clips.empty();
}

namespace {

/// Reads @p path with @p read after making sure it is a regular file (a
/// named pipe would block the open itself). On failure, @p failure holds the
/// message, prefixed with @p prefix, and the result is empty.
template <typename Result, typename Read>
std::optional<Result> _read_input(const QString& path, const char16_t* prefix, Read read, QString& failure)
{
    const WaitCursor busy;
    try {
        if (const std::optional<QString> refused = refused_input_file(path))
            throw ConformError(QString::fromUtf16(prefix) + *refused);
        return read(path);
    } catch (const std::exception& error) {
        failure = message_of(error);
    }
    return std::nullopt;
}

} // namespace

std::optional<EdlImport> KestrinApp::_read_edl_input(const QString& path, QString& failure) const
{
    const EdlReading reading = _edl_reading();
    return _read_input<EdlImport>(
        path, conform_text::EDL_READ_FAILED, [reading](const QString& file) { return read_edl(file, reading); },
        failure);
}

bool KestrinApp::set_whole_cut(bool on)
{
    const int previous = whole_cut;
    whole_cut = on ? 1 : 0;
    if (edl_file.isEmpty()) {
        _show_whole_cut_on_options();
        update_analysis(); // the summary says which mode is on
        return true;
    }
    // The two readings give different events, so the EDL shown is read
    // again from the disk in the new one. Only ordinary files are imported,
    // so a second read cannot block; keeping the whole text between imports
    // instead would cost more memory and time than the read.
    QString failure;
    std::optional<EdlImport> import = _read_edl_input(edl_file, failure);
    if (!import) {
        // As any failed read: nothing changes. The mode and its boxes go
        // back to the reading of the events shown, so that the window, its
        // options and an export still agree.
        whole_cut = previous;
        _show_whole_cut_on_options();
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE), failure);
        return false;
    }
    const WaitCursor busy;
    _show_whole_cut_on_options();
    _use_edl(std::move(import->document));
    if (_matching_follows())
        perform_matching();
    else
        update_analysis();
    return true;
}

namespace {

const QStringList EDL_FILTERS = {QStringLiteral("EDL files (*.edl)"), QStringLiteral("All files (*.*)")};
// First every bin listing Kestrin reads, then each kind alone. ALE in both
// spellings of its extension: native file dialogs (GTK) match patterns
// case-sensitively.
const QStringList BIN_FILTERS = {QStringLiteral("Bin listings (*.txt *.tab *.ale *.ALE)"),
                                 QStringLiteral("Text files (*.txt)"), QStringLiteral("Tab delimited (*.tab)"),
                                 QStringLiteral("ALE files (*.ale *.ALE)"), QStringLiteral("All files (*.*)")};

} // namespace

void KestrinApp::select_edl_file()
{
    const QString path = dialogs_.get_open_file_name(root, QStringLiteral("Select Original EDL File"), EDL_FILTERS,
                                                     recent_->last_folder(RecentKind::edl));
    if (!path.isEmpty())
        import_edl(path);
}

void KestrinApp::select_bin_file()
{
    const QString path = dialogs_.get_open_file_name(root, QStringLiteral("Select Avid Bin File (Tab Delimited)"),
                                                     BIN_FILTERS, recent_->last_folder(RecentKind::bin));
    // A file dialog gives a file: a folder at its path (put there since) is
    // refused as no regular file, as in the EDL's dialog.
    if (!path.isEmpty())
        import_bin(path, true, false);
}

void KestrinApp::select_delivery_folder()
{
    const QString path = dialogs_.get_existing_directory(root, QStringLiteral("Select Delivery Folder"),
                                                         recent_->last_folder(RecentKind::delivery_folder));
    if (!path.isEmpty())
        import_bin(path);
}

void KestrinApp::import_edl(const QString& path, bool follow_up)
{
    // The file is read once, for the marker of a generated EDL and for its
    // events, before anything changes: a read that fails leaves the path,
    // its entry and the list as they were, so that what the window shows,
    // the analysis and the export always describe the same files.
    QString failure;
    std::optional<EdlImport> import = _read_edl_input(path, failure);
    if (!import) {
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE), failure);
        // A failed import ends the chain: its path stays unset, and the
        // timer would open the dialog again and again until a cancel.
        follow_up = false;
    } else {
        if (import->generated
            && !dialogs_.ask_yes_no_warning(
                root, QStringLiteral("Previously Generated EDL Detected"),
                QString::fromUtf16(conform_text::GENERATED_EDL) + QStringLiteral("\n\nDo you want to continue?"))) {
            return;
        }
        const WaitCursor busy;
        edl_file = path;
        edl_entry->setText(path);
        _use_edl(std::move(import->document));
        recent_->add(RecentKind::edl, path);
        _note_recent_pair();
        _show_titles();
        // The matching below rebuilds the view when it runs.
        if (!_matching_follows())
            update_analysis();
    }
    _after_import(follow_up);
}

void KestrinApp::import_bin(const QString& path, bool follow_up, bool folders)
{
    // Read first, as the EDL import does: a failure, or a scan the user
    // stops, changes nothing.
    QString failure;
    std::optional<BinImport> bin;
    if (folders && is_delivery_folder(path)) {
        bin = _scan_delivery_folder(path, failure);
        if (!bin && failure.isEmpty()) {
            // Cancelled: as if nothing had been chosen, and the status line
            // says what is in use instead.
            set_status(bin_file.isEmpty() ? QStringLiteral("Reading the delivery folder was cancelled: no bin is imported")
                                          : QStringLiteral("Reading the delivery folder was cancelled: the previous "
                                                           "bin is kept"));
            return;
        }
    } else {
        bin = _read_input<BinImport>(
            path, conform_text::BIN_READ_FAILED, [](const QString& file) { return read_bin_input(file); }, failure);
    }
    if (!bin) {
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE), failure);
        follow_up = false; // as for the EDL: the chain ends here
    } else {
        const WaitCursor busy;
        bin_file = path;
        bin_entry->setText(path);
        bin_clips = std::move(bin->bin);
        bin_scan = std::move(bin->scan);
        recent_->add(bin_scan ? RecentKind::delivery_folder : RecentKind::bin, path);
        _note_recent_pair();
        _show_titles();
        if (!_matching_follows())
            update_analysis();
    }
    _after_import(follow_up);
}

std::optional<BinImport> KestrinApp::_scan_delivery_folder(const QString& path, QString& failure)
{
    FolderScanControl control;
    std::atomic<std::size_t> files{0};
    std::atomic<std::size_t> folders{0};
    control.progress = [&](std::size_t seen_files, std::size_t seen_folders) {
        files = seen_files;
        folders = seen_folders;
    };
    std::optional<BinImport> bin;
    try {
        // Deliveries sit on network shares, where listing a folder takes
        // time: the window stays drawn, and the user may stop the scan.
        dialogs_.run_in_background(
            root, QStringLiteral("Reading Delivery Folder"),
            [&] {
                return QStringLiteral("Reading %1: %2 files, %3 folders")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(files.load())
                    .arg(folders.load());
            },
            [&] { bin = read_bin_input(path, &control); }, [&] { control.cancel = true; });
    } catch (const FolderScanCancelled&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        failure = message_of(error);
        return std::nullopt;
    }
    return bin;
}

void KestrinApp::_after_import(bool follow_up)
{
    if (follow_up)
        _start_secondary_import_timer();
    if (!edl_file.isEmpty() && !bin_file.isEmpty()) {
        const WaitCursor busy;
        perform_matching();
    }
}

namespace {

/// What a drop of files imports: one EDL, one bin, or one of each.
struct DroppedFiles {
    QString edl; ///< empty: none
    QString bin; ///< empty: none
    bool refused = false; ///< anything else, or two of a kind: nothing is imported
};

DroppedFiles _sort_dropped(const QStringList& paths)
{
    DroppedFiles sorted;
    for (const QString& path : paths) {
        QString* place = nullptr;
        switch (guess_input_kind(path)) {
        case InputKind::edl: place = &sorted.edl; break;
        case InputKind::bin_listing:
        case InputKind::delivery_folder: place = &sorted.bin; break;
        case InputKind::unknown: break;
        }
        if (place == nullptr || !place->isEmpty())
            sorted.refused = true;
        else
            *place = path;
    }
    sorted.refused = sorted.refused || (sorted.edl.isEmpty() && sorted.bin.isEmpty());
    return sorted;
}

/// What a drop of anything else is told, in the box and while it hovers.
constexpr char16_t DROP_REFUSED[] = u"Kestrin takes an EDL (.edl), a bin listing (tab-delimited text or an ALE) "
                                    u"or a delivery folder: one of each at a time.";

} // namespace

QString drop_target_text(const QStringList& paths)
{
    const DroppedFiles sorted = _sort_dropped(paths);
    if (sorted.refused)
        return QString::fromUtf16(DROP_REFUSED);
    if (!sorted.edl.isEmpty() && !sorted.bin.isEmpty())
        return QStringLiteral("Drop to import as the EDL and the bin");
    return sorted.edl.isEmpty() ? QStringLiteral("Drop to import as the bin") : QStringLiteral("Drop to import as the EDL");
}

void KestrinApp::import_dropped(const QStringList& paths)
{
    const DroppedFiles sorted = _sort_dropped(paths);
    if (sorted.refused) {
        QStringList names;
        for (const QString& path : paths)
            names << QDir::toNativeSeparators(path);
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE), QString::fromUtf16(DROP_REFUSED),
                            names.join(u'\n'));
        return;
    }
    // An EDL and a bin together: both, in that order, and nothing is asked
    // for afterwards, since both came.
    const bool both = !sorted.edl.isEmpty() && !sorted.bin.isEmpty();
    if (!sorted.edl.isEmpty())
        import_edl(sorted.edl, !both);
    if (!sorted.bin.isEmpty())
        import_bin(sorted.bin, !both);
}

void KestrinApp::open_files(const QStringList& paths)
{
    _run_guarded([this, &paths] { import_dropped(paths); });
}

void KestrinApp::prompt_secondary_import()
{
    if (auto_prompt_secondary == 0)
        return;
    if (!edl_file.isEmpty() && !bin_file.isEmpty())
        return;
    if (!edl_file.isEmpty())
        select_bin_file();
    else if (!bin_file.isEmpty())
        select_edl_file();
}

bool KestrinApp::_gone_from_recent(const QString& path, RecentKind kind)
{
    const bool there = kind == RecentKind::delivery_folder ? is_delivery_folder(path) : status_of(path).has_value();
    if (there)
        return false;
    recent_->remove(path);
    dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE),
                        QStringLiteral("\"%1\" is no longer there; it is taken off the list.")
                            .arg(QDir::toNativeSeparators(path)));
    return true;
}

void KestrinApp::open_recent(const RecentFile& entry)
{
    if (_gone_from_recent(entry.path, entry.kind))
        return;
    if (entry.kind == RecentKind::edl)
        import_edl(entry.path);
    else
        import_bin(entry.path);
}

void KestrinApp::open_recent_pair(const RecentPair& pair)
{
    if (_gone_from_recent(pair.edl, RecentKind::edl) || _gone_from_recent(pair.bin, pair.bin_kind))
        return;
    // Both came, as in a drop of the two: nothing is asked for afterwards.
    import_edl(pair.edl, false);
    import_bin(pair.bin, false, pair.bin_kind == RecentKind::delivery_folder);
}

void KestrinApp::_note_recent_pair()
{
    if (!edl_file.isEmpty() && !bin_file.isEmpty())
        recent_->set_pair(RecentPair{edl_file, bin_scan ? RecentKind::delivery_folder : RecentKind::bin, bin_file});
}

// ---- Export ---------------------------------------------------------------------------------

namespace {

/// The export's questions, put to the user through the dialog seam.
class WindowExportQuestions : public ExportQuestions {
public:
    WindowExportQuestions(KestrinApp& app, UserDialogs& dialogs) : app_(app), dialogs_(dialogs) {}

    void match() override { app_.perform_matching(); }

    // One box: how many updates the export leaves out, and the whole cut in
    // its place; with nothing to write as it stands, that is the "Empty EDL"
    // box, which offers the whole cut in place of its advice.
    WholeCutAnswer offer_whole_cut(std::size_t updates, std::size_t events) override
    {
        const QString said = passed_over_updates_text(updates);
        const QString whole_cut = QString::fromUtf16(conform_text::EXPORT_WHOLE_CUT);
        if (events == 0) {
            const int choice = dialogs_.ask_choice(app_.root, QString::fromUtf16(conform_text::EMPTY_EDL_TITLE),
                                                   QString::fromUtf16(conform_text::EMPTY_EDL_WHOLE_CUT).arg(said),
                                                   QString::fromUtf16(conform_text::WHOLE_CUT_QUESTION), {whole_cut});
            return choice == 0 ? WholeCutAnswer::whole_cut : WholeCutAnswer::cancel;
        }
        const int choice = dialogs_.ask_choice(app_.root, QString::fromUtf16(conform_text::WHOLE_CUT_OFFER_TITLE),
                                               said, QString::fromUtf16(conform_text::WHOLE_CUT_QUESTION),
                                               {whole_cut, QString::fromUtf16(conform_text::EXPORT_WITHOUT_THEM)});
        return choice == 0 ? WholeCutAnswer::whole_cut
            : choice == 1  ? WholeCutAnswer::plain
                           : WholeCutAnswer::cancel;
    }

    void started() override
    {
        app_.set_status(QStringLiteral("Processing..."));
        // The wait cursor stays until the export ends; the dialogs on the
        // way show the normal one.
        busy_.emplace();
        // Let the status show before the folder dialog opens.
        QCoreApplication::processEvents();
    }

    /// @brief The export is over: the normal cursor again.
    void finished() { busy_.reset(); }

    std::optional<QString> output_folder(const QString& edl_folder) override
    {
        const QString folder = dialogs_.get_existing_directory(
            app_.root, QStringLiteral("Select Output Directory"), edl_folder);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }

    // For a link, the question names the file that the write replaces.
    bool replace_existing(const ExistingOutput& existing) override
    {
        return dialogs_.ask_ok_cancel(app_.root, QStringLiteral("File Exists"), overwrite_question(existing));
    }

    // The window's own setting: the command's option means nothing here.
    QString how_to_read_whole() const override
    {
        return QString::fromUtf16(conform_text::WINDOW_READS_WHOLE);
    }

private:
    KestrinApp& app_;
    UserDialogs& dialogs_;
    std::optional<WaitCursor> busy_;
};

} // namespace

void KestrinApp::_show_success(const QString& text, const QString& detail, const QString& written)
{
    if (dialogs_.show_information_with_action(root, QStringLiteral("Success"), text, detail,
                                              QStringLiteral("Show in Folder")))
        _show_in_file_manager(written);
}

void KestrinApp::_show_in_file_manager(const QString& path)
{
    try {
        launcher_->show_in_folder(path);
    } catch (const std::exception& failure) {
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE),
                            QStringLiteral("Could not show the folder: ") + message_of(failure),
                            QDir::toNativeSeparators(path));
    }
}

void KestrinApp::_show_export_failure(const ConformError& failure)
{
    dialogs_.show_error(root, failure.title(), failure.message());
    if (failure.stage() == ConformError::Stage::writing)
        set_status(QStringLiteral("Error"));
}

void KestrinApp::process_files()
{
    WindowExportQuestions questions(*this, dialogs_);
    const ExportInputs inputs{edl_file,         bin_file,         edl_document, match_tables,
                              export_decisions, export_options(), &passed_over_updates};
    try {
        const ExportOutcome outcome = export_conform(inputs, questions);
        questions.finished();
        if (outcome.whole_cut_chosen) {
            // As the preference turns it on: the EDL read again whole and
            // matched, then its export. Read whole, nothing is offered.
            if (set_whole_cut(true))
                process_files();
            return;
        }
        if (outcome.written)
            _show_success(QString::fromUtf16(conform_text::EXPORT_DONE), export_detail(outcome), outcome.output_path);
        set_status(QStringLiteral("Ready"));
    } catch (const ConformError& failure) {
        questions.finished();
        _show_export_failure(failure);
    }
}

namespace {

const QStringList CHANGE_LIST_FILTERS = {QStringLiteral("CSV spreadsheet (*.csv)"),
                                         QStringLiteral("PDF report (*.pdf)")};

} // namespace

void KestrinApp::export_change_list()
{
    WindowExportQuestions questions(*this, dialogs_);
    const ExportInputs inputs{edl_file, bin_file, edl_document, match_tables, export_decisions, export_options()};
    try {
        // The export's own checks first: nothing is asked for a list that
        // cannot be made.
        check_change_list(inputs, questions);
        const QFileInfo edl(edl_file);
        const QString start = edl.absoluteDir().filePath(edl.completeBaseName() + QStringLiteral("_changes.csv"));
        QString filter;
        QString path = dialogs_.get_save_file_name(root, QStringLiteral("Export Change List"), CHANGE_LIST_FILTERS,
                                                   start, &filter);
        if (path.isEmpty())
            return;
        std::optional<ChangeListFormat> format = change_list_format_of(path);
        if (!format && QFileInfo(path).suffix().isEmpty()) {
            // A name without an extension takes the one of the filter chosen.
            const bool pdf = filter == CHANGE_LIST_FILTERS[1];
            path += pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv");
            format = pdf ? ChangeListFormat::pdf : ChangeListFormat::csv;
        }
        if (!format) {
            throw ConformError(
                QString::fromUtf16(conform_text::CHANGE_LIST_FORMAT).arg(QDir::toNativeSeparators(path)));
        }
        questions.started();
        const bool written = kestrin::export_change_list(
            inputs, questions, path, *format,
            [&](const ChangeList& list) { return print_change_list(list, edl_file, bin_file); });
        questions.finished();
        if (written)
            _show_success(QString::fromUtf16(conform_text::CHANGE_LIST_DONE), QDir::toNativeSeparators(path), path);
        set_status(QStringLiteral("Ready"));
    } catch (const ConformError& failure) {
        questions.finished();
        _show_export_failure(failure);
    }
}

} // namespace kestrin
