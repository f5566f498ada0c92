// KestrinApp: the Preferences dialog's three operations.

#include "app/kestrin_app.h"

#include "app/user_dialogs.h"
#include "prefs/preferences_dialog.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>

namespace kestrin {

void KestrinApp::show_preferences()
{
    // A dialog that was closed counts as gone, even before Qt deletes it.
    if (prefs_window && prefs_window->isVisible()) {
        prefs_window->raise();
        prefs_window->activateWindow();
        prefs_window->setFocus();
        return;
    }

    auto* dialog = new PreferencesDialog(root, auto_prompt_secondary != 0, whole_cut != 0);
    prefs_window = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(PreferencesDialog::WIDTH, PreferencesDialog::HEIGHT);
    _center_window_on_parent(dialog, PreferencesDialog::WIDTH, PreferencesDialog::HEIGHT);
    // Application-modal, opened without a nested event loop.
    dialog->setWindowModality(Qt::ApplicationModal);

    // The check box writes the live value at every click; saving only makes
    // it last beyond this run.
    connect(dialog->auto_prompt_check(), &QCheckBox::toggled, this,
            [this](bool on) { auto_prompt_secondary = on ? 1 : 0; });
    // The whole-cut mode changes how the EDL is read: the window reads the
    // current EDL again at once and shows its events as the mode sees them.
    // set_whole_cut keeps this box and the export area's in step, and turns
    // both back when the EDL cannot be read again.
    connect(dialog->whole_cut_check(), &QCheckBox::toggled, this,
            [this](bool on) { _run_guarded([this, on] { set_whole_cut(on); }); });
    connect(dialog->save_button(), &QPushButton::clicked, this,
            [this] { _run_guarded([this] { save_preferences(); }); });
    // Escape and the close control reject the dialog, which closes it and
    // stores nothing: that is close_preferences.

    _install_application_shortcuts(dialog, Qt::WindowShortcut);
    dialog->show();
    dialog->activateWindow();
    dialog->setFocus();
}

void KestrinApp::save_preferences()
{
    Json preferences = Json::object();
    preferences["auto_prompt_secondary"] = auto_prompt_secondary != 0;
    preferences["allow_downgrades"] = allow_downgrades_check->isChecked();
    // Written once it differs from its default, or the file holds it
    // already: a file that never had it keeps its exact layout.
    if (whole_cut != 0 || whole_cut_stored_)
        preferences["whole_cut"] = whole_cut != 0;

    // The reason names the file, so that the user knows which one to mend.
    QString reason = preferences_failure_;
    const bool saved = prefs_manager && prefs_manager->save_preferences(preferences, &reason);
    if (saved) {
        whole_cut_stored_ = whole_cut_stored_ || preferences.contains("whole_cut");
        close_preferences();
        return;
    }
    QWidget* parent = prefs_window ? static_cast<QWidget*>(prefs_window.data()) : root;
    dialogs_.show_error(parent, QStringLiteral("Error"),
                        QStringLiteral("Failed to save preferences"), reason);
}

void KestrinApp::close_preferences()
{
    if (prefs_window)
        prefs_window->reject();
}

} // namespace kestrin
