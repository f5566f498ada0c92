// KestrinApp: the About box, the manual and the bug-report form.

#include "app/kestrin_app.h"

#include "app/about_box.h"
#include "app/launcher.h"
#include "app/user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QUrl>

#include <memory>

namespace kestrin {

QString bug_report_url()
{
    return QStringLiteral(BUG_REPORT_URL);
}

void KestrinApp::show_about()
{
    try {
        // Read afresh at every opening; a property list that cannot be read
        // ends here, before any window is built.
        const QString version = read_bundle_version(resources_);
        auto box = std::make_unique<AboutBox>(root, version, resources_.directory);
        box->setAttribute(Qt::WA_DeleteOnClose);
        _center_window_on_parent(box.get(), AboutBox::WIDTH, AboutBox::HEIGHT);
        box->setWindowModality(Qt::ApplicationModal);
        _install_application_shortcuts(box.get(), Qt::WindowShortcut);
        AboutBox* shown = box.release(); // owned by the main window from here on
        shown->show();
        shown->activateWindow();
        shown->setFocus();
    } catch (const std::exception&) {
        dialogs_.show_information(root, QStringLiteral("About Kestrin"),
                                  QStringLiteral("Kestrin\nIntelligent EDL version matching tool."));
    }
}

void KestrinApp::open_documentation()
{
    const QString path =
        QDir(resources_.directory).filePath(QStringLiteral("Kestrin - Documentation.pdf"));
    try {
        if (!QFileInfo::exists(path)) {
            dialogs_.show_error(root, QStringLiteral("Error"),
                                QStringLiteral("Documentation file not found"));
            return;
        }
        launcher_->open_file(path);
    } catch (const std::exception& failure) {
        dialogs_.show_error(root, QStringLiteral("Error"),
                            QStringLiteral("Could not open documentation: ")
                                + failure_message(failure));
    }
}

void KestrinApp::open_bug_report()
{
    // The browser's outcome is not examined: nothing is shown either way.
    QDesktopServices::openUrl(QUrl(bug_report_url()));
}

} // namespace kestrin
