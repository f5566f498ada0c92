// KestrinApp: the menu bar and the keyboard shortcuts.
//
// Each key press runs its command once. Elsewhere than on macOS the menus
// only show the accelerator texts in the platform's own words ("Ctrl+1" after
// a tab, which QMenu draws and never binds) and QShortcuts do the binding; the
// first menu ends with "Quit Kestrin". On macOS the native menu turns a
// shortcut into a key equivalent of its own, so there the menu actions carry
// the keys of their entries and no QShortcut of the main window repeats them;
// Quit (in the system's own menu) and Meta+1/Meta+2, which have no entry, stay
// QShortcuts. A modal window blocks the main window's shortcuts, so the
// Preferences dialog and the About box carry their own Quit, Preferences and
// Export shortcuts (_install_application_shortcuts), on macOS as well.
//
// Every menu title and entry carries a mnemonic ("&File": Alt+F opens it on
// Linux, F10 opens the first menu); the "&" is not shown, and macOS, which has
// no mnemonics, drops it.

#include "app/kestrin_app.h"

#include "app/summary_label.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace kestrin {

namespace {

const QKeySequence QUIT_KEYS(Qt::CTRL | Qt::Key_Q);
const QKeySequence PREFERENCES_KEYS(Qt::CTRL | Qt::Key_Comma);
const QKeySequence EXPORT_KEYS(Qt::CTRL | Qt::Key_E);
const QKeySequence EXPORT_CHANGE_LIST_KEYS(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
const QKeySequence FIND_KEYS(Qt::CTRL | Qt::Key_F);
const QKeySequence FIRST_MENU_KEYS(Qt::Key_F10);
const QKeySequence IMPORT_EDL_KEYS(Qt::CTRL | Qt::Key_1);
const QKeySequence IMPORT_EDL_META_KEYS(Qt::META | Qt::Key_1);
const QKeySequence IMPORT_BIN_KEYS(Qt::CTRL | Qt::Key_2);
const QKeySequence IMPORT_BIN_META_KEYS(Qt::META | Qt::Key_2);
const QKeySequence IMPORT_FOLDER_KEYS(Qt::CTRL | Qt::Key_3);
const QKeySequence IMPORT_FOLDER_META_KEYS(Qt::META | Qt::Key_3);

#ifdef Q_OS_MACOS
constexpr bool MENU_CARRIES_KEYS = true;
// The system's application menu has Quit already.
constexpr bool MENU_HAS_QUIT = false;
constexpr char COMMAND_KEY[] = "Cmd+";
#else
constexpr bool MENU_CARRIES_KEYS = false;
constexpr bool MENU_HAS_QUIT = true;
constexpr char COMMAND_KEY[] = "Ctrl+";
#endif

/// The accelerator text of the command key with @p key: "Cmd+1" on macOS,
/// "Ctrl+1" elsewhere.
QString accelerator(const char* key)
{
    return QString::fromLatin1(COMMAND_KEY) + QString::fromLatin1(key);
}

} // namespace

QAction* KestrinApp::_add_menu_entry(QMenu* menu, const QString& label,
                                     const QString& accelerator, const QKeySequence& keys,
                                     Qt::ShortcutContext context, void (KestrinApp::*command)())
{
    QAction* action = nullptr;
    if (MENU_CARRIES_KEYS || accelerator.isEmpty()) {
        action = menu->addAction(label);
        if (MENU_CARRIES_KEYS && !keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(context);
        }
    } else {
        action = menu->addAction(label + QLatin1Char('\t') + accelerator);
    }
    connect(action, &QAction::triggered, this,
            [this, command] { _run_guarded([this, command] { (this->*command)(); }); });
    return action;
}

QShortcut* KestrinApp::_add_shortcut(QWidget* owner, const QKeySequence& keys,
                                     Qt::ShortcutContext context, void (KestrinApp::*command)())
{
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setContext(context);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this,
            [this, command] { _run_guarded([this, command] { (this->*command)(); }); });
    return shortcut;
}

void KestrinApp::_install_application_shortcuts(QWidget* window, Qt::ShortcutContext context)
{
    const bool on_main_window = window == root;
    _add_shortcut(window, QUIT_KEYS, context, &KestrinApp::_quit);
    // On macOS the main window's menu carries these two already.
    if (!(MENU_CARRIES_KEYS && on_main_window)) {
        _add_shortcut(window, PREFERENCES_KEYS, context, &KestrinApp::show_preferences);
        _add_shortcut(window, EXPORT_KEYS, context, &KestrinApp::process_files);
    }
}

void KestrinApp::setup_menu_bar()
{
    auto* menu_bar = new QMenuBar(root);
    menu_bar->setObjectName(QStringLiteral("menu_bar"));

    // The application menu. On macOS the roles move the two entries into the
    // system's own application menu, before the entries macOS provides.
    auto* app_menu = new QMenu(QStringLiteral("&Kestrin"), menu_bar);
    app_menu->setObjectName(QStringLiteral("app_menu"));
    app_menu->setTearOffEnabled(false);
    QAction* about = _add_menu_entry(app_menu, QStringLiteral("&About ") + root->windowTitle(),
                                     QString(), QKeySequence(), Qt::WindowShortcut,
                                     &KestrinApp::show_about);
    about->setObjectName(QStringLiteral("about_action"));
    about->setMenuRole(QAction::AboutRole);
    app_menu->addSeparator();
    // On macOS the Preferences role brings Command+comma with it.
    QAction* preferences = _add_menu_entry(app_menu, QStringLiteral("&Preferences..."),
                                           accelerator(","), QKeySequence(),
                                           Qt::ApplicationShortcut, &KestrinApp::show_preferences);
    preferences->setObjectName(QStringLiteral("preferences_action"));
    preferences->setMenuRole(QAction::PreferencesRole);
    app_menu->addSeparator();
    if (MENU_HAS_QUIT) {
        // The quit shortcut below does the binding; the entry shows it.
        _add_menu_entry(app_menu, QStringLiteral("&Quit Kestrin"), accelerator("Q"), QUIT_KEYS,
                        Qt::ApplicationShortcut, &KestrinApp::_quit)
            ->setObjectName(QStringLiteral("quit_action"));
    }
    menu_bar->addMenu(app_menu);

    auto* file_menu = new QMenu(QStringLiteral("&File"), menu_bar);
    file_menu->setObjectName(QStringLiteral("file_menu"));
    file_menu->setTearOffEnabled(false);
    _add_menu_entry(file_menu, QStringLiteral("Import &EDL..."), accelerator("1"),
                    IMPORT_EDL_KEYS, Qt::WindowShortcut, &KestrinApp::select_edl_file)
        ->setObjectName(QStringLiteral("import_edl_action"));
    _add_menu_entry(file_menu, QStringLiteral("Import &Bin (Tab Delimited)..."),
                    accelerator("2"), IMPORT_BIN_KEYS, Qt::WindowShortcut,
                    &KestrinApp::select_bin_file)
        ->setObjectName(QStringLiteral("import_bin_action"));
    _add_menu_entry(file_menu, QStringLiteral("Import Delivery &Folder..."), accelerator("3"), IMPORT_FOLDER_KEYS,
                    Qt::WindowShortcut, &KestrinApp::select_delivery_folder)
        ->setObjectName(QStringLiteral("import_folder_action"));
    file_menu->addSeparator();
    // Filled afresh each time it opens, from the list kept on the disk.
    auto* recent_menu = file_menu->addMenu(QStringLiteral("Open &Recent"));
    recent_menu->setObjectName(QStringLiteral("recent_menu"));
    recent_menu->setTearOffEnabled(false);
    recent_menu->setToolTipsVisible(true); // the pair's full paths
    connect(recent_menu, &QMenu::aboutToShow, this, [this, recent_menu] { _fill_recent_menu(recent_menu); });
    _fill_recent_menu(recent_menu);
    file_menu->addSeparator();
    _add_menu_entry(file_menu, QStringLiteral("E&xport EDL..."), accelerator("E"),
                    EXPORT_KEYS, Qt::ApplicationShortcut, &KestrinApp::process_files)
        ->setObjectName(QStringLiteral("export_action"));
    _add_menu_entry(file_menu, QStringLiteral("Export &Change List..."), accelerator("Shift+E"),
                    EXPORT_CHANGE_LIST_KEYS, Qt::WindowShortcut, &KestrinApp::export_change_list)
        ->setObjectName(QStringLiteral("export_change_list_action"));
    menu_bar->addMenu(file_menu);

    // The list in the order the EDL gives, after a sort by a column.
    auto* view_menu = new QMenu(QStringLiteral("&View"), menu_bar);
    view_menu->setObjectName(QStringLiteral("view_menu"));
    view_menu->setTearOffEnabled(false);
    _add_menu_entry(view_menu, QStringLiteral("&EDL Order"), QString(), QKeySequence(), Qt::WindowShortcut,
                    &KestrinApp::show_edl_order)
        ->setObjectName(QStringLiteral("edl_order_action"));
    menu_bar->addMenu(view_menu);

    auto* help_menu = new QMenu(QStringLiteral("&Help"), menu_bar);
    help_menu->setObjectName(QStringLiteral("help_menu"));
    help_menu->setTearOffEnabled(false);
    _add_menu_entry(help_menu, QStringLiteral("&Documentation..."), QString(), QKeySequence(),
                    Qt::WindowShortcut, &KestrinApp::open_documentation)
        ->setObjectName(QStringLiteral("documentation_action"));
    _add_menu_entry(help_menu, QStringLiteral("Report a &Bug"), QString(), QKeySequence(),
                    Qt::WindowShortcut, &KestrinApp::open_bug_report)
        ->setObjectName(QStringLiteral("bug_report_action"));
    menu_bar->addMenu(help_menu);

    // Quit, Preferences and Export act in every window of the application
    // that no modal window blocks; the modal windows carry copies.
    _install_application_shortcuts(root, Qt::ApplicationShortcut);

    // The imports act only in the main window, also when one of its text
    // entries has the focus.
    if (!MENU_CARRIES_KEYS)
        _add_shortcut(root, IMPORT_EDL_KEYS, Qt::WindowShortcut, &KestrinApp::select_edl_file);
    _add_shortcut(root, IMPORT_EDL_META_KEYS, Qt::WindowShortcut, &KestrinApp::select_edl_file);
    if (!MENU_CARRIES_KEYS)
        _add_shortcut(root, IMPORT_BIN_KEYS, Qt::WindowShortcut, &KestrinApp::select_bin_file);
    _add_shortcut(root, IMPORT_BIN_META_KEYS, Qt::WindowShortcut, &KestrinApp::select_bin_file);
    if (!MENU_CARRIES_KEYS)
        _add_shortcut(root, IMPORT_FOLDER_KEYS, Qt::WindowShortcut, &KestrinApp::select_delivery_folder);
    _add_shortcut(root, IMPORT_FOLDER_META_KEYS, Qt::WindowShortcut, &KestrinApp::select_delivery_folder);
    if (!MENU_CARRIES_KEYS)
        _add_shortcut(root, EXPORT_CHANGE_LIST_KEYS, Qt::WindowShortcut, &KestrinApp::export_change_list);
    // No menu entry: the search field is where the find key leads.
    _add_shortcut(root, FIND_KEYS, Qt::WindowShortcut, &KestrinApp::focus_search);
#ifndef Q_OS_MACOS
    // The desktops' key for the menu bar: the first menu opens, and the
    // arrow keys go on from there.
    auto* first_menu = new QShortcut(FIRST_MENU_KEYS, root, nullptr, nullptr, Qt::WindowShortcut);
    connect(first_menu, &QShortcut::activated, menu_bar, [menu_bar] {
        if (!menu_bar->actions().isEmpty())
            menu_bar->setActiveAction(menu_bar->actions().front());
    });
#endif

    // Files dropped anywhere on the main window are imported.
    root->setAcceptDrops(true);

    // A text field asks first whether it wants a key for itself; the keys
    // above are the commands', wherever the focus is in the main window.
    QCoreApplication::instance()->installEventFilter(this);

    root->setFocus();
    root->setMenuBar(menu_bar);
}

namespace {

/// Accepts @p drop as a copy, or else as a link: Kestrin only reads what is
/// dropped, and a source told that its files moved may delete them (the
/// proposed action is often a move, within one disk). Refuses a drop that
/// offers neither.
bool _take_as_copy(QDropEvent* drop)
{
    const Qt::DropActions offered = drop->possibleActions();
    if (offered.testFlag(Qt::CopyAction)) {
        drop->setDropAction(Qt::CopyAction);
    } else if (offered.testFlag(Qt::LinkAction)) {
        drop->setDropAction(Qt::LinkAction);
    } else {
        drop->ignore();
        return false;
    }
    drop->accept();
    return true;
}

/// The local files and folders of a drag, or nothing when it carries other things.
QStringList _dropped_paths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void KestrinApp::_fill_recent_menu(QMenu* menu)
{
    menu->clear();
    const auto kind_word = [](RecentKind kind) {
        switch (kind) {
        case RecentKind::edl: return QStringLiteral("EDL");
        case RecentKind::bin: return QStringLiteral("Bin");
        case RecentKind::delivery_folder: return QStringLiteral("Folder");
        }
        return QString();
    };
    // The pair last conformed first: yesterday's cut comes back in one step.
    if (const std::optional<RecentPair>& pair = recent_->pair()) {
        QString label = QStringLiteral("EDL + bin: %1, %2").arg(QFileInfo(pair->edl).fileName(),
                                                                QFileInfo(pair->bin).fileName());
        QAction* action = menu->addAction(label.replace(u'&', QStringLiteral("&&")));
        action->setObjectName(QStringLiteral("recent_pair_action"));
        action->setToolTip(QDir::toNativeSeparators(pair->edl) + u'\n' + QDir::toNativeSeparators(pair->bin));
        connect(action, &QAction::triggered, this,
                [this, pair = *pair] { _run_guarded([this, &pair] { open_recent_pair(pair); }); });
        menu->addSeparator();
    }
    for (const RecentFile& entry : recent_->entries()) {
        // "&" would make the next letter a mnemonic: doubled, it shows as itself.
        QString label = kind_word(entry.kind) + QStringLiteral(": ") + QDir::toNativeSeparators(entry.path);
        QAction* action = menu->addAction(label.replace(u'&', QStringLiteral("&&")));
        connect(action, &QAction::triggered, this,
                [this, entry] { _run_guarded([this, &entry] { open_recent(entry); }); });
    }
    if (!recent_->entries().empty())
        menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear Menu"));
    clear->setObjectName(QStringLiteral("clear_recent_action"));
    clear->setEnabled(!recent_->entries().empty());
    connect(clear, &QAction::triggered, this, [this] { _run_guarded([this] { recent_->clear(); }); });
}

void KestrinApp::_show_drop_target(const QStringList& paths)
{
    ++drag_events_;
    if (paths == dragged_paths_)
        return;
    dragged_paths_ = paths;
    // The status text itself stays; the line shows it again once the drag
    // has left or dropped.
    status_label->set_summary(paths.isEmpty() ? status_var : drop_target_text(paths));
}

bool KestrinApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root) {
        _while_placed(event);
        if (event->type() == QEvent::Close)
            store_window_place();
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != root)
        return false;
    // Files dragged over any part of the window are the window's to take
    // (a text field would take their names as text).
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = _dropped_paths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        if (!_take_as_copy(drop))
            return true; // refused here, and by no widget under it either
        _show_drop_target(type == QEvent::Drop ? QStringList() : paths);
        // After the drop has ended: the imports may open dialogs of their own.
        if (type == QEvent::Drop)
            QTimer::singleShot(0, this, [this, paths] { _run_guarded([this, &paths] { import_dropped(paths); }); });
        return true;
    }
    if (type == QEvent::DragLeave && !dragged_paths_.isEmpty()) {
        // Moving from one widget of the window to the next leaves the first
        // and enters the second at once; only a leave that no enter follows
        // has left the window.
        QTimer::singleShot(0, this, [this, seen = drag_events_] {
            if (drag_events_ == seen)
                _show_drop_target({});
        });
        return false;
    }
    if (type != QEvent::ShortcutOverride)
        return false;
    const QKeyCombination pressed = static_cast<QKeyEvent*>(event)->keyCombination();
    for (const QKeySequence& keys : {QUIT_KEYS, PREFERENCES_KEYS, EXPORT_KEYS, EXPORT_CHANGE_LIST_KEYS, FIND_KEYS,
                                     FIRST_MENU_KEYS, IMPORT_EDL_KEYS, IMPORT_EDL_META_KEYS, IMPORT_BIN_KEYS,
                                     IMPORT_BIN_META_KEYS, IMPORT_FOLDER_KEYS, IMPORT_FOLDER_META_KEYS}) {
        if (keys[0] == pressed) {
            // Not accepted: the key goes to the shortcut, not the field.
            event->ignore();
            return true;
        }
    }
    return false;
}

} // namespace kestrin
