// KestrinApp: the list's context menu. The selected rows' clip names, the
// names the export writes for them and their texts go to the clipboard; the
// clip of a delivery folder is shown in the file manager.

#include "app/kestrin_app.h"

#include "analysis/analysis_model.h"
#include "app/launcher.h"
#include "app/user_dialogs.h"
#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>

namespace kestrin {

namespace {

/// Whether @p name is the name of a delivery's file or folder that makes
/// the clip @p clip: the clip's name, then nothing, an extension, or what a
/// sequence, an eye or a part adds after "." "_" or "-" ("SH010_v014" in
/// "SH010_v014.1001.exr", "SH010_v014_left.mov", "SH010_v014").
bool _names_clip(const QString& name, const QString& clip)
{
    const QString composed = name.normalized(QString::NormalizationForm_C);
    if (!composed.startsWith(clip))
        return false;
    if (composed.size() == clip.size())
        return true;
    const QChar next = composed[clip.size()];
    return next == u'.' || next == u'_' || next == u'-';
}

/// The file or folder nearest to @p folder that makes the clip @p clip (a
/// sequence's folder before its frames), names in order within a folder;
/// empty when none, or when @p stop is set.
QString _find_clip(const QString& folder, const QString& clip, const std::atomic<bool>& stop,
                   std::atomic<std::size_t>& seen)
{
    // Hidden files are passed over and links to folders not followed, as
    // the scan that read the folder does.
    std::deque<QString> folders{folder};
    while (!folders.empty() && !stop) {
        const QFileInfoList entries = QDir(folders.front()).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        folders.pop_front();
        for (const QFileInfo& entry : entries) {
            ++seen;
            if (_names_clip(entry.fileName(), clip))
                return entry.filePath();
            if (entry.isDir() && !entry.isSymLink())
                folders.push_back(entry.filePath());
        }
    }
    return {};
}

void _copy(const QStringList& lines)
{
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

/// A row as a spreadsheet takes it: its columns' whole texts between tabs.
QString _row_text(const AnalysisRow& row)
{
    return row.clip_name + u'\t' + row.edl_version + u'\t' + row.bin_version;
}

} // namespace

std::vector<std::size_t> KestrinApp::_selected_rows() const
{
    std::vector<int> shown;
    for (const QModelIndex& index : analysis_tree->selectionModel()->selectedRows())
        shown.push_back(index.row());
    std::sort(shown.begin(), shown.end());
    std::vector<std::size_t> rows;
    for (const int row : shown)
        rows.push_back(analysis_model->shown_rows()[std::size_t(row)]);
    return rows;
}

std::vector<const BinClip*> KestrinApp::_clips_of_bin_rows() const
{
    // The rows keep no reference to their clips: a bin clip's row follows
    // the event rows in the bin index's order, one for each clip (of those
    // that no event uses, when an EDL is loaded), so the clips are found by
    // walking the index alongside the rows, once for all of them.
    std::vector<const BinClip*> clips(all_tree_items.size(), nullptr);
    QSet<QString> used;
    if (!edl_clips.empty()) {
        for (const EventClipTable* table : {&match_tables.matched_clips, &match_tables.downgrade_clips})
            for (const auto& [event, clip] : *table)
                used.insert(unicode_lower(clip.name));
    }
    auto row = std::find_if(all_tree_items.begin(), all_tree_items.end(),
                            [](const AnalysisRow& item) { return item.event == AnalysisRow::NO_EVENT; });
    for (const BinIndex::Entry& entry : bin_clips.entries()) {
        for (const BinClip& clip : entry.clips) {
            if (row == all_tree_items.end())
                return clips;
            if (used.contains(unicode_lower(clip.name)))
                continue;
            // The row shows the clip's base name in capitals: a walk that
            // lost its step gives no clip rather than another one.
            if (row->clip_name.startsWith(unicode_upper(split_clip_name(clip.name).base_name)))
                clips[std::size_t(row - all_tree_items.begin())] = &clip;
            ++row;
        }
    }
    return clips;
}

const BinClip* KestrinApp::_bin_clip_of(std::size_t row, const std::vector<const BinClip*>& bin_rows) const
{
    const AnalysisRow& shown = all_tree_items[row];
    if (shown.event == AnalysisRow::NO_EVENT)
        return bin_rows[row];
    for (const EventClipTable* table : {&match_tables.matched_clips, &match_tables.downgrade_clips})
        if (const auto entry = table->find(shown.event); entry != table->end())
            return &entry->second;
    return nullptr;
}

QString KestrinApp::_clip_name_of(std::size_t row, const std::vector<const BinClip*>& bin_rows) const
{
    const AnalysisRow& shown = all_tree_items[row];
    if (shown.event != AnalysisRow::NO_EVENT)
        return shown.event < edl_clips.size() ? edl_clips[shown.event].clip_name : QString();
    const BinClip* clip = bin_rows[row];
    return clip != nullptr ? clip->name : QString();
}

std::optional<QString> KestrinApp::_new_name_of(std::size_t row) const
{
    const AnalysisRow& shown = all_tree_items[row];
    // Without both files the export writes nothing, and a bin clip's row
    // stands for no event.
    if (shown.event == AnalysisRow::NO_EVENT || shown.event >= edl_clips.size() || !_matching_follows())
        return std::nullopt;
    const ExportDecision decision = decide_export(edl_document, shown.event, match_tables, export_options());
    if (!decision.include_clip)
        return std::nullopt;
    return decision.clip_name_to_use;
}

QMenu* KestrinApp::open_row_menu(const QPoint& position)
{
    // The row under the pointer is the one acted on; one outside the
    // selection becomes the selection, as a click would make it.
    const QModelIndex clicked = analysis_tree->indexAt(position);
    if (clicked.isValid() && !analysis_tree->selectionModel()->isRowSelected(clicked.row(), QModelIndex())) {
        analysis_tree->selectionModel()->setCurrentIndex(
            clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const std::vector<std::size_t> rows = _selected_rows();
    if (rows.empty())
        return nullptr;

    const std::vector<const BinClip*> bin_rows = _clips_of_bin_rows();
    QStringList names;
    QStringList new_names;
    QStringList texts;
    for (const std::size_t row : rows) {
        if (const QString name = _clip_name_of(row, bin_rows); !name.isEmpty())
            names << name;
        if (const std::optional<QString> name = _new_name_of(row))
            new_names << *name;
        texts << _row_text(all_tree_items[row]);
    }

    auto* menu = new QMenu(analysis_tree);
    menu->setObjectName(QStringLiteral("row_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](const char* name, const QString& text, const QStringList& lines) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(!lines.isEmpty());
        connect(action, &QAction::triggered, this, [lines] { _copy(lines); });
        return action;
    };
    add("copy_clip_name_action", QStringLiteral("Copy Clip &Name"), names);
    add("copy_new_name_action", QStringLiteral("Copy Ne&w Name"), new_names);
    // The list's own copy key does the same (copy_rows_key below).
    add("copy_row_action", QStringLiteral("&Copy Row"), texts)->setShortcut(QKeySequence::Copy);
    if (bin_scan) {
        const std::size_t acted_on = clicked.isValid() ? analysis_model->shown_rows()[std::size_t(clicked.row())]
                                                       : rows.front();
        const BinClip* clip = _bin_clip_of(acted_on, bin_rows);
        menu->addSeparator();
        QAction* show = menu->addAction(QStringLiteral("Show in &Folder"));
        show->setObjectName(QStringLiteral("show_in_folder_action"));
        show->setEnabled(clip != nullptr);
        if (clip != nullptr) {
            connect(show, &QAction::triggered, this,
                    [this, clip = *clip] { _run_guarded([this, &clip] { _show_clip_in_folder(clip); }); });
        }
    }
    menu->popup(analysis_tree->viewport()->mapToGlobal(position));
    return menu;
}

void KestrinApp::copy_selected_rows()
{
    QStringList texts;
    for (const std::size_t row : _selected_rows())
        texts << _row_text(all_tree_items[row]);
    if (!texts.isEmpty())
        _copy(texts);
}

void KestrinApp::_show_clip_in_folder(const BinClip& clip)
{
    // The bin keeps the clips' names, not where they lie: the folder is
    // looked through again for the file or folder of that name, off the
    // window's thread, since deliveries sit on slow shares.
    const QString folder = bin_file;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> seen{0};
    QString found;
    dialogs_.run_in_background(
        root, QStringLiteral("Finding the Clip"),
        [&] {
            return QStringLiteral("Looking for %1 in %2: %3 entries").arg(clip.name, QDir::toNativeSeparators(folder))
                .arg(seen.load());
        },
        [&] { found = _find_clip(folder, clip.name, stop, seen); }, [&] { stop = true; });
    if (stop)
        return;
    if (found.isEmpty()) {
        dialogs_.show_error(root, QString::fromUtf16(conform_text::ERROR_TITLE),
                            QStringLiteral("\"%1\" is no longer in the delivery folder; import the folder again.")
                                .arg(clip.name),
                            QDir::toNativeSeparators(folder));
        return;
    }
    _show_in_file_manager(found);
}

} // namespace kestrin
