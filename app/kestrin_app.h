#pragma once

// KestrinApp: the one application object. It owns the main window's widgets,
// the whole application state and the preferences store; every user-level
// operation is one of its methods. Its definitions are split by concern:
// kestrin_app.cpp (window, state, layout), kestrin_app_workflow.cpp (imports,
// matching, export), kestrin_app_menus.cpp (menus, shortcuts, drops),
// kestrin_app_rows.cpp (the list's context menu), kestrin_app_preferences.cpp
// (the Preferences dialog) and kestrin_app_help.cpp (About box, manual, bug
// report).

#include "analysis/analysis_rows.h"
#include "analysis/analysis_tree.h"
#include "app/resources.h"
#include "conform/conform.h"
#include "records/bin_index.h"
#include "records/edl_document.h"
#include "prefs/preferences_manager.h"
#include "state/recent_files.h"
#include "state/window_place.h"
#include "versioning/matching.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPoint;
class QPushButton;
class QRect;
class QShortcut;
class QTimer;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace kestrin {

class AnalysisModel;

class Launcher;
class SummaryLabel;
class PreferencesDialog;
class UserDialogs;

/// @brief Top-left corner that centres a window of @p window on a screen of
/// @p screen: each of (screen - window) halved by floor division, so that a
/// window wider than the screen by an odd count lands one pixel further left.
QPoint centred_position(QSize screen, QSize window);

/// @brief Where a window last at @p saved goes on the screens whose
/// available areas are @p areas (the primary screen's first, never empty):
/// on the screen it overlaps most, or, when it overlaps none (that screen is
/// gone), centred on the primary one; never larger than that screen's area,
/// and moved as little as it takes to lie within it.
QRect placed_on_screens(const QRect& saved, const QList<QRect>& areas);

/// @brief What the status line says while files at @p paths are dragged over
/// the window: where a drop of them goes ("Drop to import as the EDL"), or
/// that Kestrin does not take them.
QString drop_target_text(const QStringList& paths);

/// @brief The address of the bug-report form, fixed when the program is built;
/// empty when the build was given none.
QString bug_report_url();

/// @brief What "Report a Bug" says when the build has no form: where to
/// report and what to attach, @p version among it.
QString bug_report_advice(const QString& version);

/// @brief Where the application finds what it needs outside itself. Tests
/// replace each part; the application passes none.
struct KestrinAppEnvironment {
    /// Folder under which the preferences folder "Kestrin" is made; the
    /// platform's own folder when absent.
    std::optional<QString> preferences_base;
    /// Opens the manual; a DesktopLauncher when null.
    Launcher* launcher = nullptr;
    /// The resource directory; looked up beside the program when absent.
    std::optional<ResourceLocation> resources;
    /// Folder under which the state folder "Kestrin" (the recent files) is
    /// made; the platform's own when absent.
    std::optional<QString> state_base;
};

class KestrinApp : public QObject {
    Q_OBJECT

public:
    /// @brief Sets up the window, menus, state, preferences and widgets.
    /// @param root the main window, which must outlive this object.
    /// @param dialogs every modal interaction goes through it.
    KestrinApp(QMainWindow* root, UserDialogs& dialogs, KestrinAppEnvironment environment = {});
    ~KestrinApp() override;

    KestrinApp(const KestrinApp&) = delete;
    KestrinApp& operator=(const KestrinApp&) = delete;

    static constexpr int WIDTH = 650;
    static constexpr int HEIGHT = 600;

    // ---- State, in the order the constructor creates it -------------------
    QMainWindow* const root;
    QString edl_file;                 ///< empty: none chosen; never cleared
    QString bin_file;                 ///< empty: none chosen; never cleared
    EdlDocument edl_document;         ///< replaced by each successful EDL read
    std::vector<EdlClip>& edl_clips = edl_document.events;
    QString& edl_title = edl_document.title;
    QString& edl_fcm = edl_document.fcm;
    BinIndex bin_clips;               ///< replaced by each successful bin read
    /// What the scan of a delivery folder read as the bin found; nothing
    /// for a bin listing.
    std::optional<FolderScanCounts> bin_scan;
    MatchTables match_tables;         ///< matched_clips, unmatched_clips, downgrade_clips
    /// Every event's export decision for the lists, tables and options as
    /// they stand, made once by update_analysis.
    ExportDecisions export_decisions;
    /// What the whole cut would update among the event lines the default
    /// reading passed over; worked out by each matching run.
    PassedOverUpdates passed_over_updates;
    int keep_unmatched_clips = 0;     ///< 1 or 0, bound to keep_unmatched_check
    int allow_downgrades = 0;         ///< 1 or 0, bound to allow_downgrades_check
    std::vector<AnalysisRow> all_tree_items;
    QString search_var;
    /// What the list is narrowed to beside the search text.
    RowFilter row_filter = RowFilter::all;
    /// Null when the preferences folder could not be created: the run goes
    /// on with the defaults and nothing can be stored.
    std::unique_ptr<PreferencesManager> prefs_manager;
    int auto_prompt_secondary = 0;    ///< 1 or 0, live; the Preferences dialog binds to it
    /// 1 or 0, live; the Preferences dialog binds to it through set_whole_cut.
    /// On, the EDL is read whole and the export writes the whole cut with
    /// its versions updated in place.
    int whole_cut = 0;
    QString status_var;

    // ---- Widgets -----------------------------------------------------------
    QLineEdit* edl_entry = nullptr;
    QLineEdit* bin_entry = nullptr;
    /// Says what the bin is: a tab-delimited listing, an ALE or a delivery folder.
    QLabel* bin_label = nullptr;
    QLineEdit* search_entry = nullptr;
    AnalysisTree* analysis_tree = nullptr;
    AnalysisModel* analysis_model = nullptr;
    QComboBox* row_filter_box = nullptr;
    /// The selected row in full below the list: event, record timecodes,
    /// reel, and the clip name as read and as the export writes it; elided
    /// when the window is too narrow for it.
    SummaryLabel* details_label = nullptr;
    QCheckBox* allow_downgrades_check = nullptr;
    QCheckBox* keep_unmatched_check = nullptr;
    /// The whole-cut mode beside the export options it decides over, in
    /// step with the Preferences dialog's box: both toggle through set_whole_cut.
    QCheckBox* whole_cut_check = nullptr;
    /// The status text at the left of the status bar, elided like the
    /// summary: a long notice (naming a file) never widens the window.
    SummaryLabel* status_label = nullptr;
    /// The analysis summary at the right of the status bar; its full text,
    /// elided when the window is too narrow for it.
    SummaryLabel* summary_label = nullptr;
    QPointer<PreferencesDialog> prefs_window;

    // ---- Reading, matching, writing (thin wrappers over the core) ----------
    /// @brief Reads edl_file; replaces events, title and frame-count mode, and
    /// empties the match tables, which described the previous events.
    void parse_edl_file();
    /// @brief Reads bin_file and replaces the bin index.
    void parse_bin_file();
    /// @brief Files every event; keeps the last tables when either list is empty.
    void perform_matching();
    /// @brief The two check boxes' values as the current EDL is decided with:
    /// an EDL read whole keeps every event (export_options_for).
    ExportOptions export_options() const;
    /// @brief Sets whole_cut and reads the current EDL again from the disk
    /// in that mode, then matches again: the events of the two readings
    /// differ, and the window always shows those it would export. When the
    /// EDL can no longer be read, shows why and changes nothing (whole_cut
    /// included); false then. Either way every check box of the mode (the
    /// export area's, the open Preferences dialog's) shows whole_cut after.
    bool set_whole_cut(bool on);

    // ---- Analysis view ------------------------------------------------------
    /// @brief Rebuilds the rows, shows those that pass the filter, and
    /// updates the summary.
    void update_analysis();
    /// @brief The summary of the analysis as the status bar shows it.
    QString analysis_summary_text() const;
    void on_search_changed();
    /// @brief The list back in the stored order (the EDL's), after a sort.
    void show_edl_order();
    /// @brief Narrows the list to @p filter (with the search text).
    void set_row_filter(RowFilter filter);
    /// @brief The details line's text for the stored row @p row.
    QString row_details(const AnalysisRow& row) const;
    /// @brief Empties the search text and sets the filter back to "All".
    void clear_search();
    /// @brief Writes the search text; every write runs on_search_changed.
    void set_search_var(const QString& text);

    // ---- Workflow -------------------------------------------------------------
    void select_edl_file();
    void select_bin_file();
    /// @brief Asks for a delivery folder and reads it as the bin.
    void select_delivery_folder();
    /// @brief Imports the EDL at @p path as the dialog's import does (the
    /// generated-EDL question, a failure that changes nothing, matching);
    /// @p follow_up: the automatic second import may follow.
    void import_edl(const QString& path, bool follow_up = true);
    /// @brief Imports the bin at @p path the same way: a bin listing, or,
    /// with @p folders, a delivery folder, scanned off the window's thread.
    void import_bin(const QString& path, bool follow_up = true, bool folders = true);
    /// @brief Imports what was dropped on the window: an EDL, a bin (listing
    /// or folder), or one of each, in that order; says what Kestrin takes
    /// when it is anything else.
    void import_dropped(const QStringList& paths);
    /// @brief Imports the files named on the command line, as a drop of
    /// them; a failure ends in an error box.
    void open_files(const QStringList& paths);
    /// @brief Imports the EDL and the bin last conformed together, as a drop
    /// of both; when either is gone, says which and takes the pair off the list.
    void open_recent_pair(const RecentPair& pair);
    /// @brief Imports a file of the Open Recent list again; one that is gone
    /// is taken off the list, and the user hears so.
    void open_recent(const RecentFile& entry);
    void prompt_secondary_import();
    void process_files();
    /// @brief File › Export Change List: with the checks of the export, asks
    /// for the file (its extension, or else the filter chosen, names the
    /// format: CSV or PDF) and writes the change list of the current state.
    void export_change_list();

    // ---- Status text ------------------------------------------------------------
    void set_status(const QString& text);

    // ---- Window ------------------------------------------------------------------
    /// @brief Stores where the main window stands, for the next start.
    void store_window_place();
    /// @brief Moves the keyboard focus to the search field, its text selected.
    void focus_search();
    /// @brief The context menu of the list's selected rows, opened at
    /// @p position (the list's viewport coordinates); null when no row is
    /// selected. It closes itself and goes when an entry is chosen.
    QMenu* open_row_menu(const QPoint& position);
    /// @brief The selected rows to the clipboard, one line each, their
    /// columns between tabs (the list's copy key).
    void copy_selected_rows();
    // ---- Menus, Preferences dialog, help ------------------------------------------
    void setup_menu_bar();
    void setup_ui();
    void show_preferences();
    void save_preferences();
    void close_preferences();
    void show_about();
    void open_documentation();
    void open_bug_report();

    /// @brief Lets the keys of the menus' commands reach their shortcuts
    /// when a text field of the main window has the focus: on Linux a line
    /// edit takes Ctrl+E for "end of line", and would take the export key.
    /// Also watches the main window while the window manager places it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// @brief The resource directory in use.
    const ResourceLocation& resources() const noexcept { return resources_; }

    /// @brief The delay of the automatic second import after an import.
    static constexpr int SECONDARY_IMPORT_DELAY_MS = 100;

private:
    void _center_window(int width, int height);
    /// @brief Puts the main window where it stood when Kestrin last closed,
    /// on a screen that exists; centred as the constructor places it when
    /// nothing is stored.
    void _restore_window_place();
    /// @brief The window's title names the cut, and the bin's label the kind of bin.
    void _show_titles();
    /// @brief Shrinks and moves the main window, frame included, into the
    /// screen's available area when it does not fit (a small screen, a
    /// large font scale); never below its least size.
    void _fit_on_screen();
    /// @brief Fits the window on the screen for the first moments after it
    /// is first shown: its frame is known only once the window manager has
    /// framed and placed it.
    void _while_placed(QEvent* event);
    void _center_window_on_parent(QWidget* window, int width, int height);

    void _create_file_frame(QVBoxLayout* main_layout, QWidget* parent);
    void _create_analysis_frame(QVBoxLayout* main_layout, QWidget* parent);
    void _create_export_frame(QVBoxLayout* main_layout, QWidget* parent);
    void _create_button_frame(QVBoxLayout* main_layout, QWidget* parent);
    void _create_status_bar(QVBoxLayout* main_layout, QWidget* parent);

    /// @brief Replaces events, title and frame-count mode with @p document,
    /// and empties the match tables.
    void _use_edl(EdlDocument&& document);
    /// @brief How an EDL is read while whole_cut is as it is.
    EdlReading _edl_reading() const noexcept;
    /// @brief The end of every import: the timer of the automatic second
    /// import when @p follow_up, and matching when both paths are set.
    void _after_import(bool follow_up);
    /// @brief Reads the delivery folder at @p path with its progress shown;
    /// nothing when the user stopped it, or when it failed (with why in
    /// @p failure).
    std::optional<BinImport> _scan_delivery_folder(const QString& path, QString& failure);
    /// @brief Fills the Open Recent menu from the list.
    void _fill_recent_menu(QMenu* menu);
    /// @brief When @p path (imported as @p kind) is gone, takes it off the
    /// Open Recent list and says so; false when it is there.
    bool _gone_from_recent(const QString& path, RecentKind kind);
    /// @brief Notes the EDL and the bin in use as the pair last conformed.
    void _note_recent_pair();
    /// @brief The files of a drag that is over the window: the status line
    /// says where they will go; @p paths empty when the drag leaves.
    void _show_drop_target(const QStringList& paths);
    /// @brief Reads the EDL at @p path in the current reading, with the wait
    /// cursor; nothing, and the error box's text in @p failure, when the
    /// file is no ordinary file or cannot be read.
    std::optional<EdlImport> _read_edl_input(const QString& path, QString& failure) const;
    /// @brief The check boxes of the mode show whole_cut, and the export
    /// option that it overrides shows that it is set aside.
    void _show_whole_cut_on_options();
    void _start_secondary_import_timer();
    /// @brief Both paths are set and both lists hold something: the matching
    /// that follows an import runs and rebuilds the view itself.
    bool _matching_follows() const;
    void _update_summary();
    /// @brief Sets row_filter and the box that shows it, without filtering.
    void _show_row_filter(RowFilter filter);

    // The list's context menu (kestrin_app_rows.cpp).
    /// @brief The stored rows selected in the list, in display order.
    std::vector<std::size_t> _selected_rows() const;
    /// @brief For each stored row, the bin clip it stands for when it is a
    /// bin clip's row; null for the others.
    std::vector<const BinClip*> _clips_of_bin_rows() const;
    /// @brief The bin clip that stored row @p row stands for or was matched
    /// with; null when none. @p bin_rows: _clips_of_bin_rows().
    const BinClip* _bin_clip_of(std::size_t row, const std::vector<const BinClip*>& bin_rows) const;
    /// @brief The clip name of stored row @p row: the event's as the EDL has
    /// it, or the bin clip's.
    QString _clip_name_of(std::size_t row, const std::vector<const BinClip*>& bin_rows) const;
    /// @brief The clip name the export writes for stored row @p row; nothing
    /// when the export writes no event for it.
    std::optional<QString> _new_name_of(std::size_t row) const;
    /// @brief Shows in the file manager where the delivery folder holds the
    /// bin clip @p clip.
    void _show_clip_in_folder(const BinClip& clip);

    /// @brief Quit, Preferences and Export, on @p window in @p context. The
    /// main window has them application-wide; modal windows carry their own
    /// copies, since a modal window blocks the main window's shortcuts.
    void _install_application_shortcuts(QWidget* window, Qt::ShortcutContext context);
    QShortcut* _add_shortcut(QWidget* owner, const QKeySequence& keys,
                             Qt::ShortcutContext context, void (KestrinApp::*command)());
    QAction* _add_menu_entry(QMenu* menu, const QString& label, const QString& accelerator,
                             const QKeySequence& keys, Qt::ShortcutContext context,
                             void (KestrinApp::*command)());
    /// The success box of an export, @p text over @p detail, whose "Show in
    /// Folder" shows the file @p written in the file manager.
    void _show_success(const QString& text, const QString& detail, const QString& written);
    /// Shows @p path in the file manager; says so when that fails.
    void _show_in_file_manager(const QString& path);
    /// The error box of a failed export; a failure to write sets "Error".
    void _show_export_failure(const ConformError& failure);
    void _quit();

    /// @brief Runs a handler; a failure that no operation caught ends in an
    /// error box instead of crossing the event loop.
    void _run_guarded(const std::function<void()>& handler);

    /// Every dialog shows the normal cursor, also while work keeps the wait
    /// cursor up around it.
    std::unique_ptr<UserDialogs> cursor_free_dialogs_;
    UserDialogs& dialogs_;
    /// Why the preferences store could not be made; empty when it was.
    QString preferences_failure_;
    /// The preferences file holds "whole_cut" (read once at start, then
    /// after each save), so a save writes it whatever its value.
    bool whole_cut_stored_ = false;
    /// Fits the main window on the screen while it is being placed.
    QTimer* placing_ = nullptr;
    std::unique_ptr<RecentFiles> recent_;
    std::unique_ptr<WindowPlaceStore> window_place_;
    /// The files of the drag over the window, whose target the status line
    /// shows in place of the status text; empty when none.
    QStringList dragged_paths_;
    /// Counts the drag's events, so that leaving one widget of the window
    /// for another is told from leaving the window.
    unsigned drag_events_ = 0;
    std::unique_ptr<Launcher> own_launcher_;
    Launcher* launcher_ = nullptr;
    ResourceLocation resources_;
};

} // namespace kestrin
