// KestrinApp: construction, the state, the window's layout and centring, and
// the analysis view's rebuild and filter.

#include "app/kestrin_app.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_summary.h"
#include "analysis/analysis_tree.h"
#include "app/launcher.h"
#include "app/summary_label.h"
#include "app/user_dialogs.h"
#include "app/wait_cursor.h"
#include "common/error.h"
#include "common/native_path.h"
#include "prefs/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace kestrin {

namespace {

/// Half of @p value, rounded toward negative infinity.
int floor_half(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

/// Styles for the whole application. Only plain frames (".QFrame", not the
/// list, which is a QFrame too), labels and push buttons are restyled.
const char* const APPLICATION_STYLE = R"(
.QFrame { background: #f0f0f0; }
QLabel { background: #f0f0f0; font-family: "Arial"; font-size: 10pt; }
QPushButton { font-family: "Arial"; font-size: 10pt; padding: 5px; }
)";

/// The bin field's label for a tab-delimited listing (and before any bin),
/// an ALE and a delivery folder.
constexpr const char* BIN_LABELS[] = {"Avid Bin (Tab Delimited):", "ALE:", "Delivery Folder:"};

QSize screen_size_of(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize();
}

QPoint screen_origin_of(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().topLeft() : QPoint();
}

} // namespace

QPoint centred_position(QSize screen, QSize window)
{
    return {floor_half(screen.width() - window.width()),
            floor_half(screen.height() - window.height())};
}

QRect placed_on_screens(const QRect& saved, const QList<QRect>& areas)
{
    // The screen it overlaps most; none when its screen is gone.
    const QRect* home = nullptr;
    qint64 most = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(saved);
        const qint64 overlap = qint64(common.width()) * common.height();
        if (!common.isEmpty() && overlap > most) {
            most = overlap;
            home = &area;
        }
    }
    const QRect& area = home != nullptr ? *home : areas.front();
    QRect placed(saved.topLeft(), saved.size().boundedTo(area.size()));
    if (home == nullptr)
        placed.moveTopLeft(area.topLeft() + centred_position(area.size(), placed.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

KestrinApp::KestrinApp(QMainWindow* main_window, UserDialogs& dialogs,
                       KestrinAppEnvironment environment)
    : QObject(main_window), root(main_window),
      cursor_free_dialogs_(std::make_unique<NormalCursorDialogs>(dialogs)), dialogs_(*cursor_free_dialogs_)
{
    // What was imported lately is state, kept apart from the preferences.
    const QString state_base = environment.state_base ? *environment.state_base : platform_state_base();
    const QString state_folder = state_base.isEmpty() ? QString() : state_base + QStringLiteral("/Kestrin");
    recent_ = std::make_unique<RecentFiles>(state_folder);
    window_place_ = std::make_unique<WindowPlaceStore>(state_folder);

    root->setWindowTitle(QStringLiteral("Kestrin"));
    _center_window(WIDTH, HEIGHT);
    _restore_window_place();
    setup_menu_bar();

    // The state fields hold their initial values from their declarations.
    if (environment.launcher == nullptr) {
        own_launcher_ = std::make_unique<DesktopLauncher>();
        launcher_ = own_launcher_.get();
    } else {
        launcher_ = environment.launcher;
    }
    resources_ = environment.resources
        ? *environment.resources
        : find_resource_directory(QCoreApplication::applicationDirPath());

    // A preferences folder that cannot be made is no reason to refuse to
    // start: the run goes on with the defaults, and the user hears once that
    // nothing will be kept.
    try {
        prefs_manager = std::make_unique<PreferencesManager>(QStringLiteral("Kestrin"),
                                                             environment.preferences_base);
    } catch (const std::exception& failure) {
        preferences_failure_ = message_of(failure);
    }
    // Loaded once: a damaged file gives the defaults, and the user hears that
    // it was not read and will not be overwritten (a save refuses to).
    QString unreadable;
    const Json preferences = prefs_manager ? prefs_manager->load_preferences(&unreadable) : Json::object();
    const auto truth = [&preferences](const char* key) {
        return preferences.is_object() && preferences.contains(key)
            && preference_truth(preferences.at(key));
    };
    auto_prompt_secondary = truth("auto_prompt_secondary") ? 1 : 0;
    allow_downgrades = truth("allow_downgrades") ? 1 : 0;
    whole_cut = truth("whole_cut") ? 1 : 0;
    whole_cut_stored_ = preferences.is_object() && preferences.contains("whole_cut");

    setup_ui();
    _show_whole_cut_on_options();
    // Where the window stands is kept however Kestrin ends: Exit, the quit
    // key, or the window's close control (the last window closed).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &KestrinApp::store_window_place);
    // A recent-files list that could not be taken is no reason for a box at
    // every start; the status bar says what became of it.
    if (!recent_->notice().isEmpty())
        set_status(recent_->notice());

    if (!prefs_manager) {
        dialogs_.show_error(root, QStringLiteral("Error"),
                            QStringLiteral("Preferences will not be kept: ") + preferences_failure_);
    } else if (!unreadable.isEmpty()) {
        dialogs_.show_error(root, QStringLiteral("Error"),
                            QStringLiteral("The preferences file could not be read, so Kestrin starts with its "
                                           "default preferences and will not overwrite the file."),
                            QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(prefs_manager->prefs_file), unreadable));
    }
}

KestrinApp::~KestrinApp() = default;

// ---- Centring ------------------------------------------------------------------

void KestrinApp::_center_window(int width, int height)
{
    root->resize(width, height);
    root->move(screen_origin_of(root) + centred_position(screen_size_of(root), {width, height}));
}

void KestrinApp::_restore_window_place()
{
    const std::optional<WindowPlace> place = window_place_->read();
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    if (!place || areas.isEmpty())
        return;
    // The frame is not known before the window manager frames the window;
    // once shown, _fit_on_screen makes room for it.
    root->setGeometry(placed_on_screens(place->geometry, areas));
    if (place->maximised)
        root->setWindowState(root->windowState() | Qt::WindowMaximized);
}

void KestrinApp::store_window_place()
{
    // The place it has when not maximised, so that it comes back to that
    // size once the user restores it.
    window_place_->store(WindowPlace{root->normalGeometry(), root->isMaximized()});
}

void KestrinApp::_center_window_on_parent(QWidget* window, int width, int height)
{
    window->resize(width, height);
    window->move(screen_origin_of(window)
                 + centred_position(screen_size_of(window), {width, height}));
}

void KestrinApp::_fit_on_screen()
{
    const QScreen* screen = root->screen() != nullptr ? root->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = root->frameGeometry();
    if (available.contains(frame))
        return;
    const QSize decoration = frame.size() - root->size();
    const QSize size = root->size().boundedTo(available.size() - decoration).expandedTo(root->minimumSizeHint());
    if (size != root->size())
        root->resize(size);
    const QSize framed = size + decoration;
    // move() places a window by its frame.
    root->move(std::max(available.left(), std::min(frame.left(), available.right() + 1 - framed.width())),
               std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - framed.height())));
}

void KestrinApp::_while_placed(QEvent* event)
{
    if (event->type() != QEvent::Show || placing_ != nullptr)
        return;
    // The window manager frames and places the window a moment after it is
    // shown, and Qt learns the frame's size only then, without an event to
    // say so: the fit is looked at a few times meanwhile. Later moves are
    // the user's, and stay as they are.
    constexpr int LOOKS = 20;
    constexpr int EVERY_MS = 100;
    placing_ = new QTimer(this);
    placing_->setInterval(EVERY_MS);
    connect(placing_, &QTimer::timeout, this, [this, looks = 0]() mutable {
        _fit_on_screen();
        if (++looks == LOOKS)
            placing_->stop();
    });
    placing_->start();
    _fit_on_screen();
}

// ---- Layout -----------------------------------------------------------------------

void KestrinApp::setup_ui()
{
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        application->setStyleSheet(QString::fromLatin1(APPLICATION_STYLE));

    auto* main_frame = new QFrame(root);
    main_frame->setObjectName(QStringLiteral("main_frame"));
    auto* main_layout = new QVBoxLayout(main_frame);
    main_layout->setContentsMargins(10, 10, 10, 10);
    main_layout->setSpacing(0);
    root->setCentralWidget(main_frame);

    _create_file_frame(main_layout, main_frame);
    _create_analysis_frame(main_layout, main_frame);
    _create_export_frame(main_layout, main_frame);
    _create_button_frame(main_layout, main_frame);
    _create_status_bar(main_layout, main_frame);
}

void KestrinApp::_create_file_frame(QVBoxLayout* main_layout, QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral("Import Files"), parent);
    group->setObjectName(QStringLiteral("file_frame"));
    auto* grid = new QGridLayout(group);
    // Inner margin 10, plus each cell's own outer spacing (5 across, 2 down).
    grid->setContentsMargins(10 + 5, 10 + 2, 10 + 5, 10 + 2);
    grid->setHorizontalSpacing(5 + 5);
    grid->setVerticalSpacing(2 + 2);
    grid->setColumnStretch(1, 1);

    struct Row {
        const char* label;
        const char* entry_name;
        const char* button_name;
        QLineEdit* KestrinApp::*entry;
        QLabel* KestrinApp::*label_field;
        void (KestrinApp::*command)();
    };
    const Row rows[] = {
        {"Original EDL:", "edl_entry", "edl_browse_button", &KestrinApp::edl_entry, nullptr,
         &KestrinApp::select_edl_file},
        {BIN_LABELS[0], "bin_entry", "bin_browse_button", &KestrinApp::bin_entry, &KestrinApp::bin_label,
         &KestrinApp::select_bin_file},
    };
    int row_number = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), group);
        grid->addWidget(label, row_number, 0, Qt::AlignLeft | Qt::AlignVCenter);
        if (row.label_field != nullptr) {
            // The labels' column is as wide as the widest of its texts, so
            // that the fields stay where they are whatever kind of bin is
            // imported.
            this->*row.label_field = label;
            label->ensurePolished();
            int widest = 0;
            for (const char* text : BIN_LABELS)
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
            grid->setColumnMinimumWidth(0, widest + label->contentsMargins().left() + label->contentsMargins().right());
        }
        auto* entry = new QLineEdit(group);
        entry->setObjectName(QString::fromLatin1(row.entry_name));
        // The entries show the chosen paths; what is typed there would be
        // ignored, so nothing can be. The text stays selectable and copyable.
        entry->setReadOnly(true);
        grid->addWidget(entry, row_number, 1);
        this->*row.entry = entry;
        auto* button = new QPushButton(QStringLiteral("Browse..."), group);
        button->setObjectName(QString::fromLatin1(row.button_name));
        grid->addWidget(button, row_number, 2);
        const auto command = row.command;
        connect(button, &QPushButton::clicked, this,
                [this, command] { _run_guarded([this, command] { (this->*command)(); }); });
        ++row_number;
    }

    main_layout->addSpacing(5);
    main_layout->addWidget(group);
    main_layout->addSpacing(5);
}

void KestrinApp::_create_analysis_frame(QVBoxLayout* main_layout, QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral("Analysis"), parent);
    group->setObjectName(QStringLiteral("analysis_frame"));
    auto* group_layout = new QVBoxLayout(group);
    group_layout->setContentsMargins(10, 10, 10, 10);
    group_layout->setSpacing(0);

    // Search row.
    auto* search_frame = new QFrame(group);
    search_frame->setObjectName(QStringLiteral("search_frame"));
    auto* search_row = new QHBoxLayout(search_frame);
    search_row->setContentsMargins(0, 0, 0, 0);
    search_row->setSpacing(5);
    search_row->addWidget(new QLabel(QStringLiteral("Search:"), search_frame));
    search_entry = new QLineEdit(search_frame);
    search_entry->setObjectName(QStringLiteral("search_entry"));
    search_row->addWidget(search_entry, 1);
    auto* clear_button = new QPushButton(QStringLiteral("Clear"), search_frame);
    clear_button->setObjectName(QStringLiteral("clear_button"));
    search_row->addWidget(clear_button);
    // Narrows the list beside the search text; "All" keeps every row.
    row_filter_box = new QComboBox(search_frame);
    row_filter_box->setObjectName(QStringLiteral("row_filter"));
    for (const auto& [text, filter] : {std::pair{"All", RowFilter::all}, std::pair{"Updates", RowFilter::updates},
                                       std::pair{"Not in bin", RowFilter::not_in_bin},
                                       std::pair{"Needs attention", RowFilter::needs_attention}})
        row_filter_box->addItem(QString::fromLatin1(text), int(filter));
    row_filter_box->setToolTip(QStringLiteral("Show only the updates, the events whose clip the bin does not hold, "
                                              "or the rows that need a look (downgrades skipped, reels or names kept)"));
    search_row->addWidget(row_filter_box);
    connect(row_filter_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        _run_guarded([this, index] { set_row_filter(RowFilter(row_filter_box->itemData(index).toInt())); });
    });
    connect(search_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { _run_guarded([this, &text] { set_search_var(text); }); });
    connect(clear_button, &QPushButton::clicked, this,
            [this] { _run_guarded([this] { clear_search(); }); });
    // Escape in the field empties it (the filter beside it stays).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), search_entry, nullptr, nullptr, Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] { _run_guarded([this] { set_search_var(QString()); }); });
    group_layout->addWidget(search_frame);
    group_layout->addSpacing(5);

    // The list, with its scroll bar always at the right.
    auto* list_frame = new QFrame(group);
    list_frame->setObjectName(QStringLiteral("list_frame"));
    auto* list_layout = new QHBoxLayout(list_frame);
    list_layout->setContentsMargins(5, 5, 5, 5);
    list_layout->setSpacing(0);

    analysis_model = new AnalysisModel(all_tree_items, this);
    std::vector<int> widths;
    for (const AnalysisColumn& column : ANALYSIS_COLUMNS)
        widths.push_back(column.width);
    analysis_tree = new AnalysisTree(std::move(widths), list_frame);
    analysis_tree->setObjectName(QStringLiteral("analysis_tree"));
    analysis_tree->setModel(analysis_model);
    // Eight rows are the list's preferred height (its size hint), never a
    // minimum: with a larger default font a minimum would make the window
    // grow past its size. Extra height goes to the list anyway.
    analysis_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_layout->addWidget(analysis_tree, 1);
    group_layout->addWidget(list_frame, 1);
    // The selected rows' names and texts, for a mail to the vendor or a
    // spreadsheet: the context menu, and the list's copy key.
    analysis_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(analysis_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { _run_guarded([this, &position] { open_row_menu(position); }); });
    auto* copy_rows = new QShortcut(QKeySequence::Copy, analysis_tree, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy_rows, &QShortcut::activated, this, [this] { _run_guarded([this] { copy_selected_rows(); }); });

    // The selected row in full, below the list. A clip name may be of any
    // length: the line elides within the window's width (all of it in its
    // tooltip) rather than make the window as wide as the row.
    details_label = new SummaryLabel(group);
    details_label->setObjectName(QStringLiteral("details_line"));
    details_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    details_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_label->setTextFormat(Qt::PlainText);
    details_label->setContentsMargins(5, 2, 5, 0);
    group_layout->addWidget(details_label);
    connect(analysis_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                details_label->set_summary(
                    current.isValid() ? row_details(analysis_model->row_at(current.row())) : QString());
            });
    connect(analysis_model, &QAbstractItemModel::modelReset, details_label,
            [this] { details_label->set_summary(QString()); });

    main_layout->addSpacing(5);
    main_layout->addWidget(group, 1);
    main_layout->addSpacing(5);
}

void KestrinApp::_create_export_frame(QVBoxLayout* main_layout, QWidget* parent)
{
    auto* group = new QGroupBox(QStringLiteral("Export Files"), parent);
    group->setObjectName(QStringLiteral("export_frame"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10 + 5, 10 + 2, 10 + 5, 10 + 2);
    grid->setVerticalSpacing(2 + 2);
    // A wider gap between the options and the mode beside them.
    grid->setHorizontalSpacing(4 * (5 + 5));
    grid->setColumnStretch(2, 1);

    struct Option {
        const char* text;
        const char* name;
        QCheckBox* KestrinApp::*check;
        int KestrinApp::*value;
    };
    const Option options[] = {
        {"Downgrade EDL clips with lower bin version", "allow_downgrades_check",
         &KestrinApp::allow_downgrades_check, &KestrinApp::allow_downgrades},
        {"Export EDL clips without a version update", "keep_unmatched_check",
         &KestrinApp::keep_unmatched_check, &KestrinApp::keep_unmatched_clips},
    };
    int row = 0;
    for (const Option& option : options) {
        auto* check = new QCheckBox(QString::fromLatin1(option.text), group);
        check->setObjectName(QString::fromLatin1(option.name));
        check->setChecked(this->*option.value != 0);
        const auto value = option.value;
        connect(check, &QCheckBox::toggled, this, [this, value](bool on) {
            this->*value = on ? 1 : 0;
            _run_guarded([this] { update_analysis(); });
        });
        grid->addWidget(check, row++, 0, Qt::AlignLeft);
        this->*option.check = check;
    }

    // The mode decides what is exported, so it stands with the options,
    // visible before anything is loaded: beside them, not below, since a
    // third row would make the window's least height more than a small
    // screen holds. It is the preference of the same name (its whole text
    // in the tooltip): a toggle here reads the EDL again as the dialog's
    // does, and one that fails turns back (set_whole_cut).
    whole_cut_check = new QCheckBox(QStringLiteral("Whole cut"), group);
    whole_cut_check->setObjectName(QStringLiteral("whole_cut_check"));
    whole_cut_check->setToolTip(QString::fromUtf16(conform_text::WHOLE_CUT_OPTION));
    whole_cut_check->setChecked(whole_cut != 0);
    connect(whole_cut_check, &QCheckBox::toggled, this,
            [this](bool on) { _run_guarded([this, on] { set_whole_cut(on); }); });
    grid->addWidget(whole_cut_check, 0, 1, Qt::AlignLeft);

    main_layout->addSpacing(5);
    main_layout->addWidget(group);
    main_layout->addSpacing(5);
}

void KestrinApp::_create_button_frame(QVBoxLayout* main_layout, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("button_frame"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QFrame(frame);
    auto* inner_row = new QHBoxLayout(inner);
    inner_row->setContentsMargins(5, 0, 5, 0);
    inner_row->setSpacing(5 + 5);

    auto* export_button = new QPushButton(QStringLiteral("Match && Export"), inner); // "&&": a plain "&"
    export_button->setObjectName(QStringLiteral("match_export_button"));
    connect(export_button, &QPushButton::clicked, this,
            [this] { _run_guarded([this] { process_files(); }); });
    auto* exit_button = new QPushButton(QStringLiteral("Exit"), inner);
    exit_button->setObjectName(QStringLiteral("exit_button"));
    connect(exit_button, &QPushButton::clicked, this, [this] { _quit(); });
    inner_row->addWidget(export_button);
    inner_row->addWidget(exit_button);

    row->addStretch(1);
    row->addWidget(inner);
    row->addStretch(1);

    main_layout->addSpacing(5);
    main_layout->addWidget(frame);
    main_layout->addSpacing(5);
}

void KestrinApp::_create_status_bar(QVBoxLayout* main_layout, QWidget* parent)
{
    // One sunken bar: the status text at the left, the summary of the
    // analysis at the right, elided when the bar is too narrow for both.
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("status_bar"));
    bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    status_label = new SummaryLabel(bar);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setMargin(2);
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    set_status(QStringLiteral("Ready"));
    row->addWidget(status_label);

    summary_label = new SummaryLabel(bar);
    summary_label->setObjectName(QStringLiteral("summary_label"));
    summary_label->setMargin(2);
    row->addWidget(summary_label, 1);
    _update_summary();

    main_layout->addSpacing(5);
    main_layout->addWidget(bar);
}

void KestrinApp::_show_titles()
{
    root->setWindowTitle(edl_file.isEmpty() ? QStringLiteral("Kestrin")
                                            : name_without_extension(edl_file) + QStringLiteral(" \u2014 Kestrin"));
    // A listing is told by its name, as the bin dialog's filters tell it.
    std::size_t kind = 0;
    if (bin_scan)
        kind = 2;
    else if (QFileInfo(bin_file).suffix().compare(QLatin1String("ale"), Qt::CaseInsensitive) == 0)
        kind = 1;
    bin_label->setText(QString::fromLatin1(BIN_LABELS[kind]));
}

void KestrinApp::focus_search()
{
    search_entry->setFocus(Qt::ShortcutFocusReason);
    search_entry->selectAll();
}

void KestrinApp::set_status(const QString& text)
{
    status_var = text;
    if (status_label != nullptr)
        status_label->set_summary(text);
}

void KestrinApp::_quit()
{
    // Ends the event loop at once: nothing is asked and nothing is stored.
    QCoreApplication::exit(0);
}

void KestrinApp::_run_guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        dialogs_.show_error(root, QStringLiteral("Error"), message_of(failure));
    } catch (...) {
        dialogs_.show_error(root, QStringLiteral("Error"), QStringLiteral("Unexpected failure"));
    }
}

// ---- Analysis view --------------------------------------------------------------------

void KestrinApp::update_analysis()
{
    analysis_model->show_rows({});
    all_tree_items.clear();
    // What the export does with every event, decided here once for the
    // lists, the tables and the options as they now stand: the rows, the
    // summary, the details line and the export read it.
    export_decisions = decide_files(edl_document, match_tables, export_options(), edl_file, bin_file);
    all_tree_items = build_analysis_rows(edl_document, bin_clips, match_tables, export_decisions);
    on_search_changed();
    _update_summary();
}

QString KestrinApp::analysis_summary_text() const
{
    // A path is recorded only once its file was read, so a set path means a
    // file read, whatever it yielded.
    QString summary = analysis_summary(export_decisions.counts,
                                       LoadedFiles{!edl_file.isEmpty(), !bin_file.isEmpty(), bin_clips.clip_count(),
                                                   edl_document.whole_cut != nullptr},
                                       passed_over_summary(edl_document));
    // A delivery folder's scan says what it found, beside the EDL's line.
    if (bin_scan && !summary.isEmpty())
        summary += QStringLiteral(" \u00b7 ") + folder_scan_summary(*bin_scan);
    // The summary says which reading its counts are of.
    if (whole_cut != 0 && !summary.isEmpty())
        return QStringLiteral("Whole cut \u00b7 ") + summary;
    return summary;
}

void KestrinApp::_update_summary()
{
    if (summary_label != nullptr) {
        const QString summary = analysis_summary_text();
        summary_label->set_summary(summary);
        summary_label->setVisible(!summary.isEmpty());
    }
}

void KestrinApp::on_search_changed()
{
    analysis_model->show_rows(filter_rows(all_tree_items, search_var, row_filter));
}

void KestrinApp::show_edl_order()
{
    analysis_tree->show_stored_order();
}

void KestrinApp::set_row_filter(RowFilter filter)
{
    _show_row_filter(filter);
    on_search_changed();
}

void KestrinApp::_show_row_filter(RowFilter filter)
{
    row_filter = filter;
    if (row_filter_box != nullptr) {
        const QSignalBlocker quiet(row_filter_box);
        row_filter_box->setCurrentIndex(row_filter_box->findData(int(filter)));
    }
}

QString KestrinApp::row_details(const AnalysisRow& row) const
{
    if (row.event == AnalysisRow::NO_EVENT || row.event >= edl_document.events.size())
        return row.clip_name;
    const EdlClip& event = edl_document.events[row.event];
    QString text = QStringLiteral("Event %1 \u00b7 Record %2 \u2013 %3 \u00b7 Reel %4")
                       .arg(event.event, event.rec_in.toString(), event.rec_out.toString(), event.reel);
    if (!_matching_follows())
        return text + QStringLiteral(" \u00b7 ") + event.clip_name;
    if (row.event >= export_decisions.events.size())
        return text + QStringLiteral(" \u00b7 ") + event.clip_name;
    const ExportDecision& decision = export_decisions.events[row.event];
    if (!decision.include_clip)
        return text + QStringLiteral(" \u00b7 ") + event.clip_name + QStringLiteral(" (not written)");
    if (decision.reel_to_use != event.reel)
        text += QStringLiteral(" \u2192 ") + decision.reel_to_use;
    text += QStringLiteral(" \u00b7 ") + event.clip_name;
    if (decision.clip_name_to_use != event.clip_name)
        text += QStringLiteral(" \u2192 ") + decision.clip_name_to_use;
    return text;
}

void KestrinApp::set_search_var(const QString& text)
{
    search_var = text;
    if (search_entry != nullptr && search_entry->text() != text) {
        const QSignalBlocker quiet(search_entry);
        search_entry->setText(text);
    }
    on_search_changed();
}

void KestrinApp::clear_search()
{
    // Every stored row shows again: the filter beside the search goes back
    // to "All" too, and the list is filtered once, by the write below.
    _show_row_filter(RowFilter::all);
    set_search_var(QString());
}

ExportOptions KestrinApp::export_options() const
{
    return export_options_for(edl_document, ExportOptions{keep_unmatched_clips != 0, allow_downgrades != 0});
}

void KestrinApp::_show_whole_cut_on_options()
{
    const bool on = whole_cut != 0;
    // Set quietly: a box that shows the mode must not toggle it again.
    for (QCheckBox* check : {whole_cut_check, prefs_window ? prefs_window->whole_cut_check() : nullptr}) {
        if (check != nullptr) {
            const QSignalBlocker quiet(check);
            check->setChecked(on);
        }
    }
    // The whole cut keeps every event whatever this option says: it is set
    // aside (its value stays for when the mode is off again).
    keep_unmatched_check->setEnabled(!on);
    keep_unmatched_check->setToolTip(
        on ? QStringLiteral("The whole cut is written: every event is kept (Whole cut)") : QString());
}

} // namespace kestrin
